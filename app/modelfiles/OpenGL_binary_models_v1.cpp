// Version-1 model files turned into graphic items of the current record layouts.
#include "app/modelfiles/OpenGL_binary_models_v1.h"

#include <utility>
#include <vector>

#include "app/graphics/Module_triangulate.h"
#include "app/items/OpenGL_binary_models_records.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/OpenGL_treeview_list_replacements.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "controls/treeview/VBTreeView.h"

namespace OpenGL_binary_models {

namespace {

using OpenGL_display_list::finish_item_records;
using OpenGL_display_list::start_item_records;

// These numbers open a block in the file and are also handed to start_item_records, and many serve
// as the type of the item made. Changing one therefore affects the created items as well as the
// reading.
constexpr std::int16_t kFrameBlock = 1000;
constexpr std::int16_t kLabelsBlock = 1001;
constexpr std::int16_t kModelBlock = 1010;
constexpr std::int16_t kFacetBlock = 1020;
constexpr std::int16_t kTopographyBlock = 1030;
constexpr std::int16_t kContourBlock = 1040;
constexpr std::int16_t kDxfBlock = 1050;
constexpr std::int16_t kShapeBlock = 1060;
constexpr std::int16_t kSectionsBlock = 1070;
constexpr std::int16_t kObservedBlock = 1080;
constexpr std::int16_t kTargetsBlock = 1090;
constexpr std::int16_t kTraceBlock = 1100;
constexpr std::int16_t kTopLabelsBlock = 1110;
constexpr std::int16_t kBottomLabelsBlock = 1120;
constexpr std::int16_t kVectorsBlock = 1130;

// The codes from here to kTrianglesWithValue introduce sub-records inside a block. They are
// compared only within the converters, so they never compete with the block kinds above.
constexpr std::int16_t kColour = 102;
constexpr std::int16_t kLabel = 101;
constexpr std::int16_t kPointMarker = 103;
constexpr std::int16_t kDrillhole = 104;
constexpr std::int16_t kTriangles = 300;
constexpr std::int16_t kScatteredPoints = 301;
constexpr std::int16_t kTrianglesWithValue = 302;
constexpr std::int16_t kFirstPolygonCode = 403;  // from here a surface has code - 400 corners
// The largest polygon code that surface() accepts follows from this: 432 gives 432 - 400 = 32
// corners, while 433 gives 33 and the file is refused.
constexpr std::int32_t kMostCorners = 32;
constexpr float kNoExtraValue = -1e32f;
constexpr std::int16_t kTriangulatedSurfaceType = 1060;
// The two bytes after an inversion model's surface that are kept in its records.
constexpr std::int16_t kFirstSeparator = 1;
constexpr std::int16_t kLastSeparator = 99;

// The bytes of one sub-record stream, every read checked.
class Stream {
public:
    // The reader covers the whole file and is then moved to the start, so position() counts from
    // the beginning of the file and not of the stream.
    Stream(std::span<const std::uint8_t> bytes, std::size_t start) : in_(bytes, "version-1 block") { in_.seek(start); }
    base::ByteReader& in() { return in_; }
    std::int16_t code() { return in_.i16(); }
    // The three reads sit in a braced list, which C++ evaluates from left to right. As function
    // arguments their order would not be fixed and x, y and z could be swapped.
    std::array<float, 3> floats3() { return {in_.f32(), in_.f32(), in_.f32()}; }
    // A count of items of `bytes_each` bytes that must lie in what is left of the file.
    std::size_t count(std::int32_t n, std::size_t bytes_each) {
        // Dividing what is left avoids the overflow that multiplying n by the item size could
        // cause. With 100 bytes left and 24 per item, 4 passes and 5 is refused. Callers size
        // their vectors from the result, so a corrupt count is caught before memory is taken for
        // it.
        if (n < 0 || static_cast<std::size_t>(n) > in_.remaining() / bytes_each)
            throw ModelFileError(kCorruptFile);
        return static_cast<std::size_t>(n);
    }
    // Reads n triples as one flat list x, y, z, x, y, z. The callers pass an n that has been
    // through count(), which bounds the allocation.
    std::vector<float> points(std::size_t n) {
        std::vector<float> values(3 * n);
        for (float& v : values) v = in_.f32();
        return values;
    }

private:
    base::ByteReader in_;
};

// The import of one file: the items made, the hidden tree they are made in, and
// the one "Drillholes" group.
class Import {
public:
    Import(std::span<const std::uint8_t> bytes, std::size_t start, VBTreeView& tree)
        : s_(bytes, start), tree_(tree) {}

    // Each pass reads a kind, starts fresh records in the scratch item and lets block() consume
    // the contents. A block must be read exactly to its end, because the next two bytes are taken
    // as the next kind.
    void run(const ReadProgress& progress) {
        while (!s_.in().at_end()) {
            const std::int16_t kind = s_.code();
            // The callback may be empty. The position it gets lies just after the kind, before the
            // block's contents are read.
            if (progress) progress(s_.in().position());
            start_item_records(kind);
            block(kind);
        }
    }

private:
    ThreeD_Graphic_Item& item(std::int32_t slot) { return OpenGL_display_list::item(slot); }

    // The slot starts at -1 so that a call which sets nothing is caught as well. Slot 0 is refused
    // because it is the scratch item in which records are collected.
    std::int32_t make_item(std::int16_t type, std::int32_t parent, const std::string& name) {
        std::int32_t slot = -1;
        std::int32_t status = 0;
        OpenGL_treeview_list::update_tree_item(tree_, OpenGL_display_list::item_list(), type, parent, name, slot, status);
        if (status < 0 || slot < 1) throw ModelFileError(std::string(kReadErrorPrefix) + "the item " + name + " could not be made");
        return slot;
    }

    // Sets only the item's display fields and writes no record. The contour, DXF and shape blocks
    // pass polygon mode 1, the other callers 2.
    void plain_colours(std::int32_t slot, const std::array<float, 3>& rgb, std::int32_t polygon_mode) {
        ThreeD_Graphic_Item& it = item(slot);
        it.RGB = rgb;
        it.Transparency = 0.0f;
        it.PolygonMode = polygon_mode;
        it.SmoothMode = 1;
    }

    // The group is made when the first drillhole block needs it and takes that block's kind as its
    // type. Later label, trace and vector blocks get the same slot back, so a file has at most one
    // group.
    std::int32_t drillholes(std::int16_t type) {
        if (drillholes_ < 1) drillholes_ = make_item(type, 0, "Drillholes");
        return drillholes_;
    }

    // ---- sub-records ----------------------------------------------------------
    void colour() { append_record_14(s_.floats3()); }

    // The fields are read into locals one by one because the order of evaluation of call arguments
    // is not fixed, and the stream must be read in file order. The length is checked against the
    // remaining bytes before the text is taken, and the text is converted from code page 1252.
    void label() {
        const std::array<float, 3> position = s_.floats3();
        const float size = s_.in().f32();
        const float rotation = s_.in().f32();
        const std::int32_t value = s_.in().i32();
        const std::size_t length = s_.count(s_.in().i32(), 1);
        append_records(kLabel, position, size, {rotation, 0.0f, 0.0f}, value, base::cp1252_to_utf8(s_.in().raw(length)));
    }

    // The size comes before the position in the stream, so it must be read first. It is stored
    // divided by 20 as a whole number: 100 becomes 5.
    void point_marker() {
        const std::int32_t size = s_.in().i32();
        const std::array<float, 3> position = s_.floats3();
        OpenGL_display_list::append_point_record(kPointMarker, base::CLng(size / 20.0), position);
    }

    // The three angles are stored as 32-bit integers and widened to float for the record, while
    // width and length are doubles. The position comes last, so it can be read inside the call,
    // being the only read there. The records go to the scratch item.
    void drillhole() {
        const float angle = static_cast<float>(s_.in().i32());
        const float orient1 = static_cast<float>(s_.in().i32());
        const float orient2 = static_cast<float>(s_.in().i32());
        const double width = s_.in().f64();
        const double length = s_.in().f64();
        append_drillhole_records(item(0), angle, orient1, orient2, width, length, s_.floats3(), 0, 0.0f);
    }

    // The count is of points, 12 bytes each. Only code 302 has a further float, and it stands
    // after the points, so it can only be read once they are consumed. Code 300 passes -1 instead.
    void triangles(std::int16_t code) {
        const std::size_t n = s_.count(s_.in().i32(), 12);
        std::vector<float> points = s_.points(n);
        const float value = code == kTrianglesWithValue ? s_.in().f32() : -1.0f;
        OpenGL_display_list::build_surface_item(0, value, 0, 0, static_cast<std::int32_t>(n), points, "");
    }

    // Scattered points: a surface item of their Delaunay triangulation in plan,
    // beside the block's item.
    void scattered_points() {
        const std::int32_t n = static_cast<std::int32_t>(s_.count(s_.in().i32(), 12));
        const std::vector<float> points = s_.points(static_cast<std::size_t>(n));
        // The coordinate arrays are four entries longer than the number of points, which is passed
        // separately as n, so the extra entries are not input points.
        std::vector<double> x(static_cast<std::size_t>(n) + 4), y(static_cast<std::size_t>(n) + 4);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            // Only x and y go to the triangulation. The heights stay in points and return with the
            // vertex record, so two points above one another coincide in plan.
            x[i] = points[3 * i];
            y[i] = points[3 * i + 1];
        }
        // Room for 3n + 3 triangles; a plane triangulation of n points has fewer than 2n. For n =
        // 4 that is 45 entries or 15 triangles. The array is cut to the triangles found before it
        // is written.
        std::vector<std::int32_t> faces(9 * static_cast<std::size_t>(n) + 9);
        std::int32_t face_count = 0;
        std::int32_t status = 0;
        Module_triangulate::triangulate_points(n, x, y, 0, face_count, faces, status);
        // Points that give no triangle, such as points on one line, make no surface item. Their
        // bytes are already consumed, so the block carries on with its next code.
        if (status < 0 || face_count < 1) return;
        faces.resize(3 * static_cast<std::size_t>(face_count));
        for (std::int32_t& corner : faces) corner -= 1;  // records count vertices from 0
        // The block's stream waits in the scratch item while the surface's is written.
        ThreeD_Graphic_Item& scratch = item(0);
        // Only the first BinaryDataLength bytes are records; the buffer itself can be longer.
        const std::vector<std::uint8_t> waiting(scratch.BinaryData.begin(),
                                                scratch.BinaryData.begin() + scratch.BinaryDataLength);
        const std::int32_t slot = make_item(kTriangulatedSurfaceType, 0, "Triangulated Surface");
        start_item_records(kTriangulatedSurfaceType);
        // The leading 1 and 0 say that there are no normals and no colours, in the order surface()
        // passes them, which is why both of those lists are empty.
        OpenGL_display_list::append_vertex_array_record(1, 0, 3, n, face_count, points, {}, {}, faces);
        finish_item_records(slot, 2);
        // The scratch item is fetched again because making an item can change the list, and a
        // reference from before could then point to storage that is gone. Its buffer is enlarged
        // if needed before the waiting records are copied back, and the length is restored so that
        // the block appends after them.
        ThreeD_Graphic_Item& restored = item(0);
        if (restored.BinaryData.size() < waiting.size()) restored.BinaryData.resize(waiting.size());
        std::copy(waiting.begin(), waiting.end(), restored.BinaryData.begin());
        restored.BinaryDataLength = static_cast<std::int32_t>(waiting.size());
    }

    // Reads one surface in file order: the flags and counts, vertices, normals, colours if
    // flagged, faces, and two closing bytes. It then appends a single vertex array record to the
    // scratch item. The caller has already read the code and derived the corner count from it.
    void surface(std::int32_t corners) {
        if (corners < 1 || corners > kMostCorners) throw ModelFileError(kCorruptFile);
        base::ByteReader& in = s_.in();
        const std::int16_t no_normals = in.i16();
        const std::int32_t colour_flag = in.i32();
        const std::int32_t nv = in.i32();
        const std::int32_t nf = in.i32();
        // Each vertex needs 24 bytes, 12 for its position and 12 for its normal. Colours are not
        // part of this check, but their reads are checked one by one.
        const std::size_t v = s_.count(nv, 24);
        // A corner is a 32-bit number, so a triangle takes 12 bytes and a face of 32 corners 128.
        // The corner range was tested above, so the divisor in count() cannot be zero.
        const std::size_t f = s_.count(nf, 4 * static_cast<std::size_t>(corners));
        // A surface without vertices or faces would become a record no drawing accepts.
        if (v < 1 || f < 1)
            throw ModelFileError(std::string(kReadErrorPrefix) + kFileIsCorrupted + ": a version-1 surface holds " +
                                 std::to_string(nv) + " vertices and " + std::to_string(nf) + " faces");
        const std::vector<float> vertices = s_.points(v);
        // Normals are read whatever no_normals says, since they take up space in the stream in
        // either case. The flag is only passed on to the record.
        const std::vector<float> normals = s_.points(v);
        const std::vector<float> colours = colour_flag == 1 ? s_.points(v) : std::vector<float>{};
        std::vector<std::int32_t> faces(f * static_cast<std::size_t>(corners));
        // Corners count from 0, so with 4 vertices the values 0 to 3 pass. Checking here keeps an
        // index outside the vertex list out of the record.
        for (std::int32_t& corner : faces) {
            corner = in.i32();
            if (corner < 0 || corner >= nv) throw ModelFileError(kCorruptFile);
        }
        // Passing over these two bytes puts the stream at the next code, which the calling loop
        // reads.
        in.skip(2);
        OpenGL_display_list::append_vertex_array_record(no_normals, colour_flag, corners, nv, nf, vertices, normals,
                                                        colours, faces);
    }

    // ---- the converters -----------------------------------------------------
    // Labels and colours up to a code 0; any other code is passed over alone.
    void convert_v1_drillhole_labels() {
        // Only a code of 0 ends this loop. If none comes, the reads run to the end of the file and
        // the resulting ShortRead is reported by import_version1_model.
        for (std::int16_t code = s_.code(); code != 0; code = s_.code()) {
            if (code == kLabel)
                label();
            else if (code == kColour)
                colour();
        }
    }

    // The code that ends the list is consumed whatever its value, so the stream then stands at the
    // next block's kind. The line and point converters end in the same way.
    void convert_v1_drillholes() {
        for (;;) {
            const std::int16_t code = s_.code();
            if (code == kDrillhole)
                drillhole();
            else if (code == kColour)
                colour();
            else
                return;
        }
    }

    // Triangles and scattered points behave differently here: triangles are built through the
    // scratch item of this block, whereas scattered points become an item of their own.
    void convert_v1_lines() {
        for (;;) {
            const std::int16_t code = s_.code();
            if (code == kColour)
                colour();
            else if (code == kTriangles || code == kTrianglesWithValue)
                triangles(code);
            else if (code == kScatteredPoints)
                scattered_points();
            else
                return;
        }
    }

    void convert_v1_points() {
        for (;;) {
            const std::int16_t code = s_.code();
            if (code == kPointMarker)
                point_marker();
            else if (code == kColour)
                colour();
            else
                return;
        }
    }

    // Surfaces (and colours, read and not used) up to a code below 1.
    void topography_surfaces(std::int32_t slot, std::int32_t sections_group) {
        // Numbers the section items from 1, in the order of their surfaces in the file.
        std::int32_t section = 0;
        for (std::int16_t code = s_.code(); code >= 1; code = s_.code()) {
            if (code == kColour) {
                // The three floats must still be read to reach the next code, although no record
                // is written for them.
                s_.floats3();
                continue;
            }
            surface(3);
            if (sections_group > 0) {
                // With a group, every surface becomes its own item. Its records are closed into
                // that item and new ones started at once, otherwise the next section would also
                // contain this surface. Three surfaces give Section 1 to Section 3.
                const std::int32_t section_slot =
                    make_item(kSectionsBlock, sections_group, "Section " + std::to_string(++section));
                item(section_slot).TransparencyInList = -1;
                finish_item_records(section_slot, 2);
                start_item_records(kSectionsBlock);
            }
        }
        // Without a group the surfaces have piled up in the scratch item and are closed into the
        // one slot here. The sections block passes slot 0, as its items are already finished.
        if (slot > 0) finish_item_records(slot, 2);
    }

    // Works out the item type first, because it decides how the rest of the block is laid out:
    // surfaces with kept separators for 1011, points with sizes for 1013 and 1014, and plain
    // surfaces for the others.
    void model_block(std::int16_t kind) {
        std::int16_t type = kind;
        if (kind == kModelBlock) {
            const std::int32_t n = s_.in().i32();
            OpenGL_display_list::append_scratch<std::int32_t>(n);
            // The limit keeps the type within 16 bits: the largest n is 31756, which gives 1010 +
            // 31756 + 1 = 32767. From the low end, n = 0 to 3 gives the inversion types 1011 to
            // 1014.
            if (n < 0 || n > 32767 - kModelBlock - 1) throw ModelFileError(kCorruptFile);
            type = static_cast<std::int16_t>(kModelBlock + n + 1);
        }
        const bool inversion = type >= 1011 && type <= 1014;
        const std::int32_t slot = make_item(type, 0, inversion ? "Inversion Model" : "Facet Model");
        if (type == kFacetBlock || type == 1012) {
            // The colour is optional. The code is read to see whether one is there, and if not the
            // stream goes back two bytes so that the surface loop finds its own code. White is
            // used in that case.
            const std::size_t at = s_.in().position();
            std::array<float, 3> rgb{1.0f, 1.0f, 1.0f};
            if (s_.code() == kColour)
                rgb = s_.floats3();
            else
                s_.in().seek(at);
            plain_colours(slot, rgb, 2);
        }
        if (type == 1011) {
            // Each surface is followed by two bytes that are kept; a value of 0 or
            // less there ends the block.
            for (;;) {
                // A code below 1 in place of a surface also ends the block, so a block without
                // surfaces is accepted.
                if (s_.code() < 1) break;
                surface(3);
                // The two bytes are kept as a separator record (codes 1 to 99 carry
                // no fields); a value of 0 or less ends the block and is not kept,
                // nor one of 100 or more, which would read as a record of its own.
                const std::int16_t next = s_.code();
                if (next >= kFirstSeparator && next <= kLastSeparator)
                    OpenGL_display_list::append_scratch<std::int16_t>(next);
                if (next <= 0) break;
            }
        } else if (type == 1013 || type == 1014) {
            // Type 1013 gives n = 2 and 1014 gives n = 3, so the points are written with code 202
            // or 203.
            const std::int32_t n = type - kModelBlock - 1;
            // Each entry is a code, then colour, position and sizes, nine floats in all. The code
            // only tells whether another entry follows; the colour has no code of its own.
            for (std::int16_t code = s_.code(); code >= 1; code = s_.code()) {
                colour();
                const std::array<float, 3> position = s_.floats3();
                const std::array<float, 3> sizes = s_.floats3();
                append_points(static_cast<std::int16_t>(200 + n), position, sizes, 0, 0.0f, kNoExtraValue,
                              kNoExtraValue, kNoExtraValue);
            }
        } else {
            // Codes below 403 are triangles; above that the corner count is in the code, so 404 is
            // read with 4 corners. A code that gives more than 32 is refused in surface().
            for (std::int16_t code = s_.code(); code >= 1; code = s_.code())
                surface(code < kFirstPolygonCode ? 3 : code - 400);
        }
        finish_item_records(slot, 2);
    }

    // Sends a block to its reader. Apart from the sections, whose items are finished one by one,
    // each kind closes the collected records into its slot at the end; this must happen before
    // run() starts the next block's records.
    void block(std::int16_t kind) {
        switch (kind) {
        case kFrameBlock:
        case kLabelsBlock: {
            // Frame and labels go into fixed slots that the fresh list provides, so no tree item
            // is made for them here.
            const std::int32_t slot = kind == kFrameBlock ? OpenGL_display_list::kFrameItem : OpenGL_display_list::kLabelsItem;
            // The code in front of the colour is read only to step over it; the colour is expected
            // here without a test.
            s_.code();
            plain_colours(slot, s_.floats3(), 2);
            if (kind == kFrameBlock) {
                const std::int16_t code = s_.code();
                // The code is copied into the frame's records: only a box or marker
                // record whose fields are exactly these two triples can be.
                if (code != 100 && code != 202 && code != 203 && code != 205 && code != 206)
                    throw ModelFileError(std::string(kReadErrorPrefix) + kFileIsCorrupted + ": the frame's point code " +
                                         std::to_string(code) + " is not a box or marker record");
                const std::array<float, 3> position = s_.floats3();
                const std::array<float, 3> sizes = s_.floats3();
                append_points(code, position, sizes, 0, 0.0f, kNoExtraValue, kNoExtraValue, kNoExtraValue);
            }
            convert_v1_drillhole_labels();
            finish_item_records(slot, 2);
            return;
        }
        case kTopLabelsBlock:
        case kBottomLabelsBlock: {
            // The drillholes group is an argument of the call, so it exists before the child that
            // names it as parent.
            const std::int32_t slot = make_item(kind, drillholes(kind),
                                                kind == kTopLabelsBlock ? "Drillhole Top Labels" : "Drillhole Bottom Labels");
            plain_colours(slot, {1.0f, 1.0f, 1.0f}, 2);
            convert_v1_drillhole_labels();
            finish_item_records(slot, 2);
            return;
        }
        case kTraceBlock:
        case kVectorsBlock: {
            const std::int32_t slot =
                make_item(kind, drillholes(kind), kind == kTraceBlock ? "Drillhole Trace" : "Drillhole Vectors");
            convert_v1_drillholes();
            finish_item_records(slot, 2);
            return;
        }
        case kTopographyBlock: {
            const std::int32_t slot = make_item(kind, 0, "Surface Topography");
            item(slot).TransparencyInList = -1;
            topography_surfaces(slot, 0);
            return;
        }
        case kSectionsBlock:
            // The group has type 0 and only holds the sections. make_item returns a slot of at
            // least 1 or throws, so the loop always takes its path for groups.
            topography_surfaces(0, make_item(0, 0, "Model Sections"));
            return;
        case kContourBlock:
        case kDxfBlock:
        case kShapeBlock: {
            const char* name = kind == kContourBlock ? "Contour" : kind == kDxfBlock ? "DXF" : "Shape";
            const std::int32_t slot = make_item(kind, 0, name);
            plain_colours(slot, {1.0f, 1.0f, 1.0f}, 1);
            convert_v1_lines();
            finish_item_records(slot, 2);
            return;
        }
        case kObservedBlock:
        case kTargetsBlock: {
            const std::int32_t slot = make_item(kind, 0, kind == kObservedBlock ? "Observed Data" : "Target Locations");
            convert_v1_points();
            finish_item_records(slot, 2);
            return;
        }
        case kModelBlock:
        case kFacetBlock:
            model_block(kind);
            return;
        default:
            // A kind this import does not know: its contents cannot be told apart
            // from what follows, so the file is refused rather than misread.
            throw ModelFileError(kCorruptFile);
        }
    }

    Stream s_;
    VBTreeView& tree_;
    // 0 means that the group has not been made yet, as real slots start at 1.
    std::int32_t drillholes_ = 0;
};

// The imported items are made in the program's item list, whose scratch item the
// record writers use; the model's own list is put aside meanwhile and back after.
class ListAside {
public:
    // The items are moved out, not copied, and the ready flag and selection are noted beside them,
    // because setting up the temporary list can change all three.
    ListAside() : saved_(std::move(OpenGL_display_list::state().items)), ready_(OpenGL_display_list::state().item_list_ready),
                  selected_(OpenGL_display_list::state().selected_item) {
        // One entry more than the last slot's number, since slot 0 is the scratch item.
        OpenGL_display_list::state().items.assign(static_cast<std::size_t>(OpenGL_display_list::kInitialLastSlot) + 1,
                                                  ThreeD_Graphic_Item{});
        // The scratch buffer gets its size before any records are written. This must follow the
        // assign above, which replaces every item.
        OpenGL_display_list::state().items[0].BinaryData.assign(OpenGL_display_list::kScratchBlock, 0);
        OpenGL_display_list::init_graphics_list(1);
    }
    // Runs on the normal way out and when the import throws, so the model's list, flag and
    // selection come back in both cases.
    ~ListAside() {
        OpenGL_display_list::State& s = OpenGL_display_list::state();
        s.items = std::move(saved_);
        s.item_list_ready = ready_;
        s.selected_item = selected_;
    }
    // A copy would put the saved state back a second time, so copying is ruled out.
    ListAside(const ListAside&) = delete;
    ListAside& operator=(const ListAside&) = delete;
    // Moves the imported items out and leaves the shared list without them. It must be called
    // while this object lives, because the destructor overwrites that list.
    ThreeD_Graphic_Item_List take() { return std::move(OpenGL_display_list::state().items); }

private:
    ThreeD_Graphic_Item_List saved_;
    std::int16_t ready_;
    std::int32_t selected_;
};

} // namespace

// Builds the items in a temporary list with a tree of its own and hands them to contents only
// after the whole stream has been read and the tree checked. If anything throws before that,
// contents.items is unchanged.
void import_version1_model(ModelFileContents& contents, std::span<const std::uint8_t> bytes,
                           const ReadProgress& progress) {
    // Tested before the item list is put aside, so a refusal here changes nothing.
    if (graphics::drawing_state().gl_view_dc == 0)
        throw ModelFileError(std::string(kReadErrorPrefix) + "version 1 files are converted once the 3D view is ready");
    VBTreeView tree;
    tree.setCheckBoxes(true);
    ListAside aside;
    // Blocks of one name replace one another (the later item takes the name); the
    // replacements are told once, after a file that read whole.
    OpenGL_treeview_list::ReplacementTally replacements;
    // Only a read past the end is translated here; a ModelFileError from the readers passes
    // through with its own text.
    try {
        Import(bytes, contents.version1_stream, tree).run(progress);
    } catch (const base::ShortRead&) {
        throw ModelFileError(std::string(kReadErrorPrefix) + kFileIsCorrupted + ": the file ends inside a version-1 block");
    }
    // The tree is compared with the shared list, so this has to run before take() empties it.
    OpenGL_treeview_list::validate_model_tree_list(tree, OpenGL_display_list::item_list());
    ThreeD_Graphic_Item_List items = aside.take();
    // The scratch item still carries the records of the last block. Setting its length to 0 keeps
    // them from being handed on as contents.
    items[0].BinaryDataLength = 0;
    contents.items = std::move(items);
    replacements.tell();
}

} // namespace OpenGL_binary_models
