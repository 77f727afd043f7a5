/*
 * Opens an Access database and lists its user tables and queries for the caller. The file is read
 * into a local DaoDatabase, which is moved to the caller's only when at least one name was listed;
 * until then ok stays 0. Problems are reported in message boxes and not thrown to the caller, as
 * the work on the file runs inside one try block.
 */
#include "gridview/coordsys/Module_GridView_DAO.h"

#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace Module_GridView {

namespace {

bool listed(const DaoCatalogEntry& e, bool table) {
    // The flags are tested for tables only; a query is judged by its name alone.
    if (table && (e.flags & kDaoSystemFlags) != 0) return false;
    if (base::UCase(e.name.substr(0, 4)) == "MSYS") return false;
    return e.name.empty() || e.name[0] != '~';
}

} // namespace

void OpenDAODB(int16_t& ok, std::string& database_name, std::string& chosen_name, int32_t& name_count,
               std::vector<std::string>& names, DaoDatabase& database, std::string& file_name) {
    ok = 0;
    database = DaoDatabase{};
    bool from_dialog = false;
    if (file_name.empty()) {
        Module_QORVBUtils::CurrentFolderGuard folder;
        std::string name = "*.mdb";
        int32_t flag = 1;
        Module_API_utilities::open_file_dialog(name, "Microsoft Access Database (*.mdb)|*.mdb|All files (*.*)|*.*",
                                               "Drill Hole Data Source", false, flag);
        if (flag != 0) return;
        file_name = name;
        if (base::Trim(file_name).empty()) return;
        from_dialog = true;
    }
    auto warn = [](const std::string& text) { platform::ui().message_box(text, platform::vbExclamation, ""); };
    try {
        if (Module_QORVBUtils::file_exists(file_name).empty()) {
            warn(file_name + " does not exist.");
            return;
        }
        // Set before the read, so it names the file even when opening then fails.
        database_name = file_name;
        std::string error;
        DaoDatabase opened;
        if (!dao_source().read(file_name, {}, opened, error)) throw std::runtime_error(error);
        name_count = 0;
        // Names are stored from index 1, hence the extra slot. The vector is never shrunk, so
        // entries past name_count may be left from an earlier call.
        const size_t needed = opened.catalog.size() + 1;
        if (names.size() < needed) names.resize(needed);
        // Two passes over the catalog put the tables ahead of the queries, each group in catalog
        // order.
        for (bool tables : {true, false})
            for (const DaoCatalogEntry& e : opened.catalog)
                if (e.type == (tables ? kDaoTableObject : kDaoQueryObject) && listed(e, tables))
                    names[static_cast<size_t>(++name_count)] = e.name;
        if (name_count > 0) {
            if (from_dialog) chosen_name = file_name;
            opened.open = true;
            database = std::move(opened);
            ok = -1;
            return;
        }
        platform::ui().message_box("The specified Database contains no Tables", platform::vbOKOnly, "");
        warn("Error opening database " + file_name + " in OpenDAODB: ");
    } catch (const std::exception& e) {
        warn("Error opening database " + file_name + " in OpenDAODB: " + e.what());
    }
}

} // namespace Module_GridView
