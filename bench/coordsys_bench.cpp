// The grid viewer's coordinate systems: the EPSG import of the whole registry
// (an Access file made from PROJ's proj.db by the tests' writer), its cache
// file read and written, and both passes over a large MapInfo projection file,
// each beside a peer doing comparable work: mdb-export of the same ten tables,
// projinfo's listing of the projected CRSs, dd with fsync, awk over the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/FileBytes.h"
#include "bench/BenchSupport.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/EPSGDefinitionsFile.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"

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
