// The grid viewer's coordinate systems: the EPSG import of the whole registry
// (an Access file made from PROJ's proj.db by the tests' writer), its cache
// file read and written, the EPSG Codes dialog opening on it, 10^6 points
// through LL2EN_LINE with the record the projection panel completes for
// EPSG:28355, and both passes over a large MapInfo projection file, each
// beside a peer doing comparable work: mdb-export of the same ten tables,
// projinfo's listing of the projected CRSs, dd with fsync, cs2cs, awk over the
// file. The dialog and the panel need a display (or run on Qt's offscreen
// platform when there is none).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "base/FileBytes.h"
#include "bench/BenchSupport.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/EPSGDefinitionsFile.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/coordsys/dialogs/QOR2024_Projection.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "quantrel.h"

namespace {

namespace fs = std::filesystem;
using Module_projections::coordsys_state;

const std::vector<std::string> kTables = {"Unit of Measure", "Ellipsoid", "Prime Meridian", "Datum", "Extent", "Usage",
                                          "Coordinate Reference System", "Coordinate_Operation",
                                          "Coordinate_Operation Method", "Coordinate_Operation Parameter Value"};

// The run's inputs and settings, removed when the program ends.
const fs::path& folder() {
    static const bench_support::TempFolder dir("coordsys_bench");
    static const bool settings_there = ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1) == 0;
    (void)settings_there;
    return dir.path();
}

const std::string& registry_mdb() {
    static const std::string path = [] {
        const std::string p = (folder() / "all.mdb").string();
        bench_support::run_quietly(std::string("/usr/bin/python3 '") + ORVELLE_SOURCE_DIR_FOR_BENCH +
                                   "/gridview/coordsys/tests/tools/make_epsg_mdb.py' --all '" + p + "'");
        return p;
    }();
    return path;
}

void import_registry() {
    CoordsysSettings::save("EPSG_projections_database", "FileName", registry_mdb());
    int32_t status = 0;
    Module_projections::import_epsg_database(0, coordsys_state().registry.epsg_definitions, status);
    if (status != 0) throw std::runtime_error("the import failed");
}

void BM_ImportWholeRegistry(benchmark::State& state) {
    registry_mdb();
    for (auto _ : state) import_registry();
}
BENCHMARK(BM_ImportWholeRegistry)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerMdbExportTenTables(benchmark::State& state) {
    std::string command;
    for (const std::string& t : kTables) command += "mdb-export '" + registry_mdb() + "' '" + t + "' > /dev/null; ";
    for (auto _ : state) bench_support::run_quietly(command);
}
BENCHMARK(BM_PeerMdbExportTenTables)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerProjinfoListing(benchmark::State& state) {
    for (auto _ : state) bench_support::run_quietly("projinfo --list-crs projected --authority EPSG");
}
BENCHMARK(BM_PeerProjinfoListing)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::string& cache_file() {
    static const std::string path = [] {
        import_registry();
        const std::string p = (folder() / "QOR_EPSG_definitions.dat").string();
        int32_t status = -1;
        load_coordinate_file::save_epsg_definitions(p, status);
        return p;
    }();
    return path;
}

void BM_ReadCacheFile(benchmark::State& state) {
    const std::string path = cache_file();
    for (auto _ : state) {
        int32_t status = -1;
        Module_projections::read_epsg_definitions(path, status);
        if (status != 0) throw std::runtime_error("the read failed");
    }
}
BENCHMARK(BM_ReadCacheFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WriteCacheFile(benchmark::State& state) {
    cache_file();
    const std::string path = (folder() / "written.dat").string();
    for (auto _ : state) {
        int32_t status = -1;
        load_coordinate_file::save_epsg_definitions(path, status);
    }
}
BENCHMARK(BM_WriteCacheFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PeerDdFsync(benchmark::State& state) {
    const std::string command =
        "dd if='" + cache_file() + "' of='" + (folder() / "dd.dat").string() + "' bs=1M conv=fsync";
    for (auto _ : state) bench_support::run_quietly(command);
}
BENCHMARK(BM_PeerDdFsync)->Unit(benchmark::kMillisecond)->Iterations(10);

// The application the dialog and the panel need, made once.
void application() {
    static int argc = 1;
    static char name[] = "bench_coordsys_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
}

// The whole registry as the viewer has it: read from its definitions file.
void read_registry() {
    const std::string path = cache_file();
    if (coordsys_state().registry.epsg_definitions.projected_crs_count > 0) return;
    int32_t status = -1;
    Module_projections::read_epsg_definitions(path, status);
    if (status != 0) throw std::runtime_error("the read failed");
}

// The dialog made and loaded: groups filled, the viewer's code found, its CRS
// shown.
void BM_EpsgDialogOpensOn28355(benchmark::State& state) {
    application();
    read_registry();
    Module_projections::build_reference_tables();
    for (auto _ : state) {
        coordsys_state().viewer_epsg_code = 28355;
        Form_utility_define_EPSG_codes dialog;
        benchmark::DoNotOptimize(coordsys_state().current_epsg_crs);
    }
}
BENCHMARK(BM_EpsgDialogOpensOn28355)->Unit(benchmark::kMillisecond)->Iterations(10);

// 10^6 longitudes and latitudes over MGA zone 55, and the same as text
// (latitude first, EPSG:4283's axis order) for cs2cs.
struct LonLat {
    std::vector<double> lon, lat;
    std::string text;
};
const LonLat& lon_lat() {
    static const LonLat points = [] {
        LonLat p;
        std::mt19937 random(40);
        std::uniform_real_distribution<double> lon(144.0, 150.0), lat(-40.0, -30.0);
        p.text = (folder() / "latlon.txt").string();
        std::ofstream out(p.text);
        out.precision(12);
        for (int k = 0; k < 1000000; ++k) {
            p.lon.push_back(lon(random));
            p.lat.push_back(lat(random));
            out << p.lat.back() << ' ' << p.lon.back() << '\n';
        }
        return p;
    }();
    return points;
}

// The projection record of EPSG:28355 as the projection panel hands it back.
std::array<double, 21> panel_record_28355() {
    application();
    read_registry();
    const EPSGDefinitions& d = coordsys_state().registry.epsg_definitions;
    for (int32_t i = 1; i <= d.projected_crs_count; ++i) {
        if (d.projected_crs[i].crs_code != 28355) continue;
        int32_t status = -1;
        coordsys_state().coordinate_system_transfer =
            Module_projections::epsg_crs_to_coordinate_system(d.projected_crs[i], status);
        QOR2024_Projection panel;
        int32_t value = 1;
        panel.setQORCoordinateSystem(value);
        panel.QORCoordinateSystem();
        return coordsys_state().coordinate_system_transfer.projection_record;
    }
    throw std::runtime_error("EPSG:28355 is not in the registry");
}

void BM_LL2EN_LINE_Panel28355(benchmark::State& state) {
    const LonLat& p = lon_lat();
    const std::array<double, 21> record = panel_record_28355();
    // One point against cs2cs first: the timing is of the right projection.
    const std::string one = "echo '" + std::to_string(p.lat[0]) + " " + std::to_string(p.lon[0]) +
                            "' | cs2cs -f %.4f EPSG:4283 EPSG:28355";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(one.c_str(), "r"), ::pclose);
    double e = 0, n = 0;
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &e, &n) != 2) return state.SkipWithError("cs2cs failed");
    const int32_t count = static_cast<int32_t>(p.lon.size()), zone = 0;
    // The point as the text cs2cs read gives it (six decimals).
    std::vector<double> x = {std::stod(std::to_string(p.lon[0]))}, y = {std::stod(std::to_string(p.lat[0]))};
    const int32_t single = 1;
    LL2EN_LINE(&single, x.data(), y.data(), &zone, &record[1]);
    if (std::abs(x[0] - e) > 0.001 || std::abs(y[0] - n) > 0.001)
        return state.SkipWithError("LL2EN_LINE disagrees with cs2cs");
    for (auto _ : state) {
        x = p.lon;
        y = p.lat;
        LL2EN_LINE(&count, x.data(), y.data(), &zone, &record[1]);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_LL2EN_LINE_Panel28355)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PeerCs2csEpsg28355(benchmark::State& state) {
    const std::string command = "cs2cs -f %.4f EPSG:4283 EPSG:28355 '" + lon_lat().text + "' > /dev/null";
    for (auto _ : state) bench_support::run_quietly(command);
}
BENCHMARK(BM_PeerCs2csEpsg28355)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 100 copies of a projection file written by GDAL's MapInfo export of every
// projected CRS of proj.db, grouped by datum.
const std::string& projection_file() {
    static const std::string path = [] {
        const std::string one = (folder() / "one.prj").string();
        const std::string script = (folder() / "make_prj.py").string();
        std::ofstream(script) << R"(
import sqlite3, sys
from osgeo import osr
osr.UseExceptions()
db = sqlite3.connect('/usr/share/proj/proj.db')
rows = db.execute("select p.code, p.name, d.name from projected_crs p join geodetic_crs g on "
    "g.auth_name=p.geodetic_crs_auth_name and g.code=p.geodetic_crs_code join geodetic_datum d on "
    "d.auth_name=g.datum_auth_name and d.code=g.datum_code where p.auth_name='EPSG' and p.deprecated=0 "
    "order by d.name, p.code").fetchall()
groups = {}
for code, name, datum in rows:
    s = osr.SpatialReference()
    try:
        s.ImportFromEPSG(int(code)); t = s.ExportToMICoordSys()
    except Exception:
        continue
    if t.startswith('Earth Projection '):
        groups.setdefault(datum, []).append('"%s", %s' % (name.replace('"', ''), t[len('Earth Projection '):]))
with open(sys.argv[1], 'w', encoding='cp1252', errors='replace') as f:
    for datum, lines in groups.items():
        f.write('"--- %s ---"\n' % datum)
        for l in lines: f.write(l + '\n')
)";
        bench_support::run_quietly("/usr/bin/python3 '" + script + "' '" + one + "'");
        const std::string text = base::read_file_text(one);
        const std::string p = (folder() / "mapinfow.prj").string();
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 100; ++i) out << text;
        return p;
    }();
    return path;
}

void BM_MapInfoBothPasses(benchmark::State& state) {
    Module_projections::build_reference_tables();
    const std::string path = projection_file();
    for (auto _ : state) {
        int32_t status = -1;
        load_coordinate_file::read_mapinfo_projection_file(path, 0, status);
        load_coordinate_file::read_mapinfo_projection_file(path, 1, status);
        benchmark::DoNotOptimize(coordsys_state().mapinfo_group_count);
    }
}
BENCHMARK(BM_MapInfoBothPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerAwkFields(benchmark::State& state) {
    const std::string command = "awk -F, '{n += NF} END {print n}' '" + projection_file() + "'";
    for (auto _ : state) bench_support::run_quietly(command);
}
BENCHMARK(BM_PeerAwkFields)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
