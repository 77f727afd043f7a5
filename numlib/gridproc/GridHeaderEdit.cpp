// GRDMODIFY and GRDMODIFYS: the column and row spacings and the origin of a
// Geosoft grid rewritten in place (bytes 21 to 52 of its header), every other
// byte of the file kept. A missing file is not created and a file too short to
// hold a grid header is not extended: both are refused before anything is
// written.
#include <array>
#include <cstring>

#include "base/FileBytes.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

int32_t grid_modify(const std::string& name, double x0, double dx, double y0, double dy) {
    if (name.empty()) return kRefused;
    try {
        UpdateFile file(name);
        if (file.size() < gridfile::kGeosoftHeaderBytes) return kInputUnreadable;
        std::array<double, 4> fields{dx, dy, x0, y0};
        std::array<std::uint8_t, 32> bytes{};
        std::memcpy(bytes.data(), fields.data(), bytes.size());
        try {
            file.write_at(static_cast<std::int64_t>(gridfile::geosoft_field::DE), bytes.data(), bytes.size());
        } catch (const base::FileError&) {
            return kOutputUnwritable;
        }
        return kDone;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    }
}

} // namespace

} // namespace gridproc

extern "C" {

QUANTREL_API void GRDMODIFY(const char* name, int32_t name_length, const double* x0, const double* dx,
                            const double* y0, const double* dy, int32_t* ierr) {
    *ierr = numlib::guarded(
        [&] { return gridproc::grid_modify(numlib::fixed_text_in(name, name_length), *x0, *dx, *y0, *dy); });
}

QUANTREL_API void GRDMODIFYS(const char* name, int32_t name_length, const float* x0, const float* dx,
                             const float* y0, const float* dy, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return gridproc::grid_modify(numlib::fixed_text_in(name, name_length), static_cast<double>(*x0),
                                     static_cast<double>(*dx), static_cast<double>(*y0), static_cast<double>(*dy));
    });
}

} // extern "C"
