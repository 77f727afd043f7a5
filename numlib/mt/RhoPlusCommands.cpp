// Rho+ command reader (command lines into the table), the matrix listing and
// the plot-file writer (a plotxy script of the data, the model and the bounds).
// No library entry point calls them: a run's command table stays empty.
#include <cmath>
#include <fstream>

#include "numlib/gridfile/FileServices.h"
#include "numlib/mt/RhoPlusPeriphery.h"

namespace mt {

namespace {

// Loads keyword lines into the run state's command table, lists matrices, and writes a plot script
// from the fitted state. The reader must run before any keyword lookup, since it empties the table
// and sets the use limit the lookups test. The plot writer looks up its own options in that table,
// and takes data, model and bounds from the state, so the fit has to be done first. It builds the
// script as one string and sends it to the file at the end.
constexpr int32_t kCommandColumns = 80;

} // namespace

void RHOPLUS_COMMANDS(RHOPLUS_STATE& s, std::string& file, int32_t& status) {
    s.command_count = 0;
    status = 0;
    // A lookup accepts a line while its use count is at most this limit, so repeated queries of
    // one keyword keep finding it.
    s.use_limit = kRhoMaxCommands;
    int32_t unit = gridfile::open_byte_stream(file);
    if (unit == gridfile::kNoHandle) {
        status = kRhoCommandOpen;
        return;
    }
    char buffer[kCommandColumns];
    // The counter covers skipped and "read" lines as well as stored ones. The table index
    // therefore cannot pass kRhoMaxCommands, and a file that names itself in a "read" line still
    // ends.
    for (int32_t read = 0; read < kRhoMaxCommands; ++read) {
        const int32_t count = gridfile::read_line(unit, buffer, kCommandColumns);
        if (count == 0) break;
        std::string line(buffer, kCommandColumns);
        const std::string head = line.substr(0, 4);
        if (head == "read") {
            std::size_t p = 4;
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\0')) ++p;
            std::size_t q = p;
            while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\0' && line[q] != '%') ++q;
            if (q == p) {
                gridfile::close_byte_stream(unit);
                status = kRhoReadNoName;
                return;
            }
            // The rest of the current file is abandoned, while commands already stored stay. The
            // caller's file name is overwritten with the new one.
            file = line.substr(p, q - p);
            gridfile::close_byte_stream(unit);
            unit = gridfile::open_byte_stream(file);
            if (unit == gridfile::kNoHandle) {
                status = kRhoCommandOpen;
                return;
            }
            continue;
        }
        if (head == "cont" || head == "exec") break;
        if (head == "help" || line[0] == '?' || line[0] == ' ') continue;
        // Any line starting with q ends the reading, not just "quit". Lines stored before it
        // remain in the table.
        if (head == "quit" || line[0] == 'q') {
            rp_blank(s);
            rp_line(s, "                   Rho+ terminated by user");
            status = kRhoQuit;
            break;
        }
        // Lookups take the argument from after the first blank and don't recognise a tab there, so
        // tabs have to become blanks before storing.
        for (char& c : line)
            if (c == '\t') c = ' ';
        if (const std::size_t nul = line.find('\0'); nul != std::string::npos)
            for (std::size_t i = nul; i < line.size(); ++i) line[i] = ' ';
        // Entries start at 1 because a lookup uses index 0 to mean not found.
        ++s.command_count;
        s.commands[static_cast<std::size_t>(s.command_count)] = line;
        s.uses[s.command_count] = 0;
    }
    gridfile::close_byte_stream(unit);
}

void RHOPLUS_PRINT_MATRIX(RHOPLUS_STATE& s, const std::string& title, int32_t ld, int32_t rows, int32_t columns,
                          const double* matrix) {
    rp_line(s, " " + title);
    // Indices are 1-based and storage is by column with stride ld: with ld = 10, element (2, 3) is
    // at offset 21.
    const auto value = [&](int32_t i, int32_t j) { return matrix[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; };
    const auto six_to_a_line = [&](const std::vector<double>& v, std::string first) {
        std::string line = std::move(first);
        for (std::size_t k = 0; k < v.size(); ++k) {
            line += rp_gen1(v[k], 12, 4);
            // Flushes after six values or at the last one, so seven values give lines of six and
            // one. Only the first line carries the label.
            if (k % 6 == 5 || k + 1 == v.size()) {
                rp_line(s, line);
                line.clear();
            }
        }
    };
    if (rows == 1 || columns == 1) {
        std::vector<double> v;
        for (int32_t j = 1; j <= columns; ++j)
            for (int32_t i = 1; i <= rows; ++i) v.push_back(value(i, j));
        six_to_a_line(v, "");
        return;
    }
    for (int32_t i = 1; i <= rows; ++i) {
        std::vector<double> v;
        for (int32_t j = 1; j <= columns; ++j) v.push_back(value(i, j));
        six_to_a_line(v, "Row" + rp_int(i, 4));
    }
}

void RHOPLUS_OTHER_PLOT(std::string& out, bool with_bounds) {
    out += " myplot not implemented\n";
    out += "    No data or response plot commands written\n";
    if (with_bounds) out += "    No bound plot commands written\n";
}

void RHOPLUS_PLOT_FILE(RHOPLUS_STATE& s, bool with_bounds) {
    std::string dialect;
    int32_t have = 0;
    RHOPLUS_KEYWORD_TEXT(s, "plot", dialect, have);
    // Covers both an absent keyword (negative count) and one without an argument (0).
    if (have < 1) return;
    // The argument text keeps the line's trailing blanks, so it is cut at the first one before
    // being compared.
    dialect = dialect.substr(0, dialect.find(' '));
    std::string root;
    int32_t have_root = 0;
    RHOPLUS_KEYWORD_TEXT(s, "root", root, have_root);
    const std::string name = have_root >= 1 ? root.substr(0, root.find(' ')) + ".plt" : "rplus.plt";
    std::ofstream file(name);
    if (!file) {
        rp_line(s, "No plot file. Cannot open " + name);
        return;
    }
    std::string out;
    if (dialect == "plotxy" || dialect == "xyplot") {
        int32_t fan = 0;
        RHOPLUS_KEYWORD_FIND(s, "plot", "fan", fan);
        // Periods in place of frequencies.
        for (int32_t i = 1; i <= s.ndata; ++i) s.freq[i] = 1.0 / s.freq[i];
        // The reciprocal keeps the sign of bfreq, which the panels need to tell phase bounds from
        // rho bounds.
        for (int32_t t = 1; t <= s.nbfreq; ++t) s.bfreq[t] = 1.0 / s.bfreq[t];
        RHOPLUS_RESPONSE(s, s.ndata, s.freq.data() + 1, s.resp.data() + 1);
        for (const char* line : {"frame on", "file *", "logxy 1", "xlim 6 ", "ylim 4", "xlabel Period (s)",
                                 "ylab Phase (degrees)"})
            out += std::string(line) + "\n";
        // Writes one panel, phase for quantity 0 and rho for 1. Rows are gathered in strings first
        // because each "read" command states its row count ahead of them.
        const auto panel = [&](int quantity) {
            std::string fitted, other, model;
            int32_t nf = 0, no = 0;
            for (int32_t i = 1; i <= s.ndata; ++i) {
                const double value = quantity == 0 ? s.phi[i] : s.rho[i];
                const double error = quantity == 0 ? s.dph[i] : s.drh[i];
                const std::string row = rp_gen1(std::fabs(s.freq[i]), 12, 4) + rp_gen1(value, 12, 4) +
                                        rp_gen1(std::fabs(error), 12, 4) + "\n";
                // The errors already include the downweight, so a datum dropped from the fit has
                // error 0 and lands in the second set, drawn with another symbol.
                if (error > 0) { fitted += row; ++nf; } else { other += row; ++no; }
                model += rp_gen1(std::fabs(s.freq[i]), 12, 4) + rp_gen1(s.resp[i][quantity == 0 ? 1 : 0], 12, 4) + "\n";
            }
            // The phase count follows "read" on the same line; the rho count goes on the next
            // line, five wide.
            const auto count = [&](int32_t n) { return quantity == 0 ? std::to_string(n) : "\n" + rp_int(n, 5); };
            out += "smooth -1\nsymbol 19\nmode 3\nread " + count(nf) + "\n" + fitted;
            out += std::string("smooth -1\nsymbol ") + (quantity == 0 ? "16 0.25" : "16 .25") + "\nmode 3\nread " + count(no) + "\n" + other;
            out += fan > 0 ? "smooth -1\nsymbol 2 .09\n" : "smooth 0\ndash .03 .03\n";
            out += "mode 2\nread " + count(s.ndata) + "\n" + model;
            if (with_bounds) {
                std::string lower, upper;
                int32_t nbounds = 0;
                for (int32_t t = 1; t <= s.nbfreq; ++t) {
                    // Negative bfreq marks a phase bound, so each panel skips the other kind.
                    if ((quantity == 0) != (s.bfreq[t] < 0)) continue;
                    lower += rp_gen1(std::fabs(s.bfreq[t]), 12, 4) + rp_gen1(s.bnd[t][0], 12, 4) + "\n";
                    upper += rp_gen1(std::fabs(s.bfreq[t]), 12, 4) + rp_gen1(s.bnd[t][1], 12, 4) + "\n";
                    ++nbounds;
                }
                out += (fan > 0 ? "symbol 21\n" : "smooth 0\ndash .03 .03\n") + std::string("mode 2\nread ") + count(nbounds) + "\n" + lower;
                out += "smooth 0\nmode 2\nread " + count(nbounds) + "\n" + upper;
            }
        };
        panel(0);
        out += "plot 1.5 1.0\nxlab\n";
        // The confidence is cut to a whole percent: 0.955 prints as 95.
        if (with_bounds)
            out += "title Xsq" + rp_gen1(s.chisq, 11, 4) + " Bnd" + rp_int(static_cast<int64_t>(100 * s.chisq_confidence), 3) + "% \n";
        else
            out += "title Rho+ Chisq" + rp_gen1(s.chisq, 11, 4) + "\n";
        out += "ylim 4\nlogxy 1\n";
        panel(1);
        out += "offset 0 4.5\nplot\nstop\n";
    } else if (dialect == "myplot") {
        RHOPLUS_OTHER_PLOT(out, with_bounds);
    }
    // For an unrecognised dialect the text is empty, so the file is created with no content and
    // still reported.
    file << out;
    rp_line(s, "Plotfile type is: " + dialect);
    rp_line(s, "Plotfile written to " + name);
}

} // namespace mt
