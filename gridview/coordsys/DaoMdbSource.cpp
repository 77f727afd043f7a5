/*
 * Gets database tables by running a separate reader process and decoding the bytes it prints. The
 * read method finds the program, passes it the file and the table names, collects its standard
 * output until it ends, and hands the bytes to decode, which checks counts and lengths against the
 * bytes that remain. The table sections of the answer carry no names, so decode must get the same
 * list, in the same order, as the program did. A replacement source, when installed, is returned
 * by dao_source instead of this reader.
 */
#include "gridview/coordsys/DaoMdbSource.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/ByteReader.h"
#include "base/Cp1252.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"

namespace {

constexpr const char* kProgram = "tessaly_mdb_reader";
constexpr const char* kMagic = "TMDB1";
constexpr const char* kEnd = "END";
constexpr uint32_t kNull = 0xFFFFFFFFu;
constexpr uint8_t kKindText = 0, kKindLong = 1, kKindDouble = 2, kKindBool = 3;

// Not owned: whoever installs a source keeps it alive until another one, or nullptr, takes its
// place.
DaoTableSource* installed = nullptr;

std::string text(base::ByteReader& r) {
    const uint32_t n = r.u32();
    if (n > r.remaining()) throw std::runtime_error("a text longer than the answer");
    return r.raw(n);
}

} // namespace

int DaoTable::column(const std::string& wanted) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& n = columns[i].name;
        if (n.size() == wanted.size() &&
            std::equal(n.begin(), n.end(), wanted.begin(), [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            return static_cast<int>(i);
    }
    return -1;
}

// Table names must match exactly, case included, unlike column names. The pointer is good only
// while the database keeps that table.
const DaoTable* DaoDatabase::table(const std::string& name) const {
    const auto it = tables.find(name);
    return it == tables.end() ? nullptr : &it->second;
}

DaoTableSource& dao_source() {
    static DaoMdbSource reader;
    return installed ? *installed : reader;
}

void install_dao_source(DaoTableSource* source) { installed = source; }

std::string DaoMdbSource::reader_program() {
    for (const std::string& folder : {Module_QORVBUtils::library_folder(), Module_API_utilities::get_program_folder()}) {
        if (folder.empty()) continue;
        const std::filesystem::path p = std::filesystem::path(folder) / kProgram;
        // The error_code form reports an unreadable folder as "not a file" instead of throwing, so
        // the search goes on to the next folder.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

bool DaoMdbSource::decode(const std::string& bytes, const std::vector<std::string>& tables, DaoDatabase& out,
                          std::string& error) {
    try {
        base::ByteReader r(bytes);
        if (r.raw(std::strlen(kMagic)) != kMagic) throw std::runtime_error("not an answer of the Access reader");
        const uint32_t objects = r.u32();
        // An object takes at least 9 bytes: 1 for the type, 4 for the flags and 4 for the length
        // of its name. With 90 bytes left, a count above 10 is therefore refused before the loop
        // starts.
        if (objects > r.remaining() / 9) throw std::runtime_error("a catalog longer than the answer");
        out.catalog.clear();
        for (uint32_t i = 0; i < objects; ++i) {
            DaoCatalogEntry e;
            e.type = r.u8();
            e.flags = r.u32();
            e.name = base::utf8_to_cp1252(text(r));
            out.catalog.push_back(std::move(e));
        }
        for (const std::string& name : tables) {
            // Each requested table starts with a presence byte; an absent one has no further bytes
            // and gets no entry in out.tables.
            if (r.u8() == 0) continue;  // the file has no such table
            DaoTable t;
            t.name = name;
            const uint32_t columns = r.u32();
            // A column takes at least 5 bytes, a 4-byte name length and a 1-byte kind, so 12
            // remaining bytes allow at most 2 columns.
            if (columns > r.remaining() / 5) throw std::runtime_error("more columns than the answer holds");
            for (uint32_t c = 0; c < columns; ++c) {
                DaoColumn col;
                col.name = base::utf8_to_cp1252(text(r));
                const uint8_t kind = r.u8();
                if (kind > kKindBool) throw std::runtime_error("an unknown column kind");
                // The cast relies on DaoColumn::Kind listing Text, Long, Double, Bool in the order
                // of the codes 0 to 3; reordering the enum would misread every column.
                col.kind = static_cast<DaoColumn::Kind>(kind);
                t.columns.push_back(std::move(col));
            }
            // A byte of 1 announces another row; any other value ends the table.
            while (r.u8() == 1) {
                std::vector<DaoValue> row(columns);
                for (uint32_t c = 0; c < columns; ++c) {
                    const uint32_t n = r.u32();
                    // The row's values start out as Null, so nothing is stored. This test must
                    // precede the length check, which would reject the marker as an enormous
                    // length.
                    if (n == kNull) continue;
                    if (n > r.remaining()) throw std::runtime_error("a value longer than the answer");
                    switch (static_cast<uint8_t>(t.columns[c].kind)) {
                    case kKindLong:
                        if (n != 4) throw std::runtime_error("a whole number of the wrong size");
                        row[c] = r.i32();
                        break;
                    case kKindDouble:
                        if (n != 8) throw std::runtime_error("a real of the wrong size");
                        row[c] = r.f64();
                        break;
                    case kKindBool:
                        if (n != 1) throw std::runtime_error("a yes/no of the wrong size");
                        row[c] = r.u8() != 0;
                        break;
                    default: row[c] = base::utf8_to_cp1252(r.raw(n)); break;
                    }
                }
                t.rows.push_back(std::move(row));
            }
            out.tables[name] = std::move(t);
        }
        // The end mark shows that the reader wrote its whole answer and that decoding consumed the
        // bytes in step with it.
        if (r.raw(std::strlen(kEnd)) != kEnd) throw std::runtime_error("the answer does not end as it should");
        return true;
    } catch (const base::ShortRead&) {
        error = "the Access reader's answer is cut short";
    } catch (const std::exception& e) {
        error = std::string("the Access reader's answer is damaged: ") + e.what();
    }
    return false;
}

bool DaoMdbSource::read(const std::string& file, const std::vector<std::string>& tables, DaoDatabase& out,
                        std::string& error) {
    const std::string program = reader_program();
    if (program.empty()) {
        error = std::string("the Access reader program ") + kProgram + " was not found";
        return false;
    }
    QProcess process;
    // Arguments go as a list, not through a shell, so names with spaces stay whole.
    // QString::fromStdString expects UTF-8, hence the conversion from Windows-1252.
    QStringList arguments{QString::fromStdString(base::cp1252_to_utf8(file))};
    for (const std::string& t : tables) arguments << QString::fromStdString(base::cp1252_to_utf8(t));
    process.setProgram(QString::fromStdString(program));
    process.setArguments(arguments);
    // Error text must stay out of the binary answer; it is read separately when the exit code is
    // not 0.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted()) {
        error = "the Access reader could not be started (" + process.errorString().toStdString() + ")";
        return false;
    }
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        // Waiting at most 200 ms at a time lets the loop test the time limit even when the reader
        // prints nothing.
        process.waitForReadyRead(200);
        answer += process.readAllStandardOutput();
        if (clock.elapsed() > kTimeLimitMs) {
            process.kill();
            process.waitForFinished();
            error = "the Access reader took too long";
            return false;
        }
    }
    // Picks up output that arrived after the loop's last read.
    answer += process.readAllStandardOutput();
    // Tested before the exit code, which means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit) {
        error = "the Access reader failed on the file (it stopped abnormally)";
        return false;
    }
    if (process.exitCode() != 0) {
        const std::string why = process.readAllStandardError().trimmed().toStdString();
        error = "the Access reader could not read the file" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    // Decoding can fail halfway, so it fills a fresh database; the caller's is replaced only after
    // complete success.
    DaoDatabase fresh;
    fresh.file_name = file;
    if (!decode(std::string(answer.constData(), static_cast<size_t>(answer.size())), tables, fresh, error)) return false;
    fresh.open = true;
    out = std::move(fresh);
    return true;
}
