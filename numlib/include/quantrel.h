#pragma once
/*
 * quantrel.h: the exported routines of the numeric library libquantrel.so.
 *
 * Every routine has C linkage and its plain upper-case name. Arguments pass by
 * pointer; a text is a char* followed by its length as int32_t by value; arrays
 * pass as their first element; indices are 1-based as the callers expect.
 * Types: 4-byte integer int32_t, 4-byte real float, 8-byte real double, 2-byte
 * integer int16_t, logical int32_t (true is -1). Results come back in the
 * arguments and a status (0 success, negative failure); no exception ever
 * crosses this boundary.
 */
#include <stdint.h>

#if defined(QUANTREL_BUILD)
#define QUANTREL_API __attribute__((visibility("default")))
#else
#define QUANTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library version: BITS = 32, MAJOR = 5, MINOR = 8. The function value carries nothing. */
QUANTREL_API int32_t QOR_DLL_VERSION(int32_t* bits, int32_t* major, int32_t* minor);

/* ---- grid header records, format table and detection, library file and text services ---- */

/* Grid header reader. NAME is the grid file's path; GRID_IHEADER 17 integers,
 * GRID_RHEADER 22 reals, GRID_CHEADER 16 texts of 512 characters (CHEADER must
 * hold all 8192 characters; its length argument, that of one element, is not
 * read). STATUS 0 on success, negative on failure. A header whose extents,
 * spacings or z multiplier are not finite numbers is refused with its reader's
 * bad-header status: -2031 for the fixed-layout binary formats ($$BINARY$$,
 * Geosolutions, Encom, Geopak, Geodass/NST, Vulcan, GMT, Newmont), -2020 / -2021
 * / -2019 for Surfer 6 text / Surfer 6 binary / Surfer 7, -2024 / -2026 for
 * $$GRID$$ records 2 / 3, -2703 / -2704 / -2708 / -2709 for GXF. */
QUANTREL_API void GRDRDH(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                         char* cheader, int32_t cheader_length, int32_t* status);
/* GRDRDH with GRID_RHEADER in single precision. */
QUANTREL_API void GRDRDHS(const char* name, int32_t name_length, int32_t* iheader, float* rheader,
                          char* cheader, int32_t cheader_length, int32_t* status);
/* COUNT := 25, the number of formats in GRID_FORMAT_TABLE. */
QUANTREL_API void GET_NUM_SUPPORTED_GRID_FORMATS(int32_t* count);
/* Name and file filter of format CODE (1 to 25), blank-padded: 0. CODE 0: nothing
 * written, 0. Any other code: NAME "Unsupported", FILTER blank, -1. */
QUANTREL_API int32_t GET_GRID_FORMAT_NAME(const int32_t* code, char* name, int32_t name_length,
                                          char* filter, int32_t filter_length);

/* Line ending of a text file from its first 1024 bytes: 0 CR LF, 1 LF, 2 CR,
 * -1 none, mixed, or a missing, empty or unreadable file. */
QUANTREL_API int32_t ISFILEUNIX(const char* name, int32_t name_length);
/* Byte-stream files on integer handles. FOPEN: an existing file on the lowest
 * free handle 101..1000, or -1. FCREAT: the file (created empty when missing,
 * kept when present) on the lowest free handle 101..1000, or -1 when it cannot
 * be opened or created or no handle is free. FCLOSE: returns 0. The integer
 * after the name of FOPEN and FCREAT is not read. */
QUANTREL_API int32_t FOPEN(const char* name, int32_t name_length, const int32_t* unused);
QUANTREL_API int32_t FCREAT(const char* name, int32_t name_length, const int32_t* unused);
QUANTREL_API int32_t FCLOSE(const int32_t* handle);
/* B receives the 4 bytes of A. */
QUANTREL_API void CPYBYT(const void* a, void* b);
/* One line from the file on HANDLE into LINE (blank-padded); NCHARS the
 * characters stored. Lines end at LF, CR LF or a lone CR. */
QUANTREL_API void RDLINE(const int32_t* handle, char* line, int32_t line_length, int32_t* nchars);

/* Byte-order reversal. REVBYT2/REVBYT4/REVBYT/REVBYT8 reverse X in place (and
 * return it); REVI2/REVI4/REVR4/REVR8 return the reversed value and leave X;
 * CHREVARR2/4/(4-byte reals)/8 reverse each of A(1..N), nothing when N <= 0. */
QUANTREL_API int16_t REVBYT2(int16_t* x);
QUANTREL_API int32_t REVBYT4(int32_t* x);
QUANTREL_API int32_t REVBYT(int32_t* x);
QUANTREL_API void REVBYT8(double* x);
QUANTREL_API int16_t REVI2(const int16_t* x);
QUANTREL_API int32_t REVI4(const int32_t* x);
QUANTREL_API float REVR4(const float* x);
QUANTREL_API double REVR8(const double* x);
QUANTREL_API void CHREVARR2(const int32_t* n, int16_t* a);
QUANTREL_API void CHREVARR4(const int32_t* n, int32_t* a);
QUANTREL_API void CHREVARR(const int32_t* n, float* a);
QUANTREL_API void CHREVARR8(const int32_t* n, double* a);
/* The IEEE double in the 8 BYTES, most significant first when ORDER is 1, least
 * significant first otherwise; the length is not read. */
QUANTREL_API double DECODE_VULCAN_BINARY(const char* bytes, int32_t bytes_length, const int32_t* order);

/* Fixed-length texts. FTAIL: N = position of the last character neither blank nor
 * NUL; value -1 when N > 0, else 0. FTRIM: NULs become blanks, leading blanks are
 * removed; N and the value = length without trailing blanks. FUPPER: a..z among
 * the first N characters (at most the text's length) become A..Z. */
QUANTREL_API int32_t FTAIL(const char* text, int32_t text_length, int32_t* n);
QUANTREL_API int32_t FTRIM(char* text, int32_t text_length, int32_t* n);
QUANTREL_API void FUPPER(char* text, int32_t text_length, const int32_t* n);

/* ---- Geosoft grids: header, working grid, writers, cloning, whole-grid utilities, trimming ---- */

/* Geosoft grid header (512 bytes, the working grid's header) on a file the
 * caller opened on a library handle (FOPEN/FCREAT). The writer puts ES 1, 2 or
 * 4 as given (4 otherwise), KX 1 as given (-2 otherwise), ROT 0, ZVAR -1e32
 * (single precision widened) and blank texts; ZVAR is not read; IERR is set to
 * -1 only when the header could not be written. The reader returns every field
 * and sets IERR to -1 when ES is not 1, 2 or 4, NE or NV is below 1 or DE or DV
 * is not above 0 (IERR is left as it was when the header passes), or when the
 * file holds no 512-byte header (the outputs are then left as they were). The
 * ...S twins take X0, Y0, DE and DV in single precision. */
QUANTREL_API void OUTPUT_GEOSOFT_HEADER(const int32_t* unit, const int32_t* es, const int32_t* sf,
                                        const int32_t* ne, const int32_t* nv, const int32_t* kx, const double* x0,
                                        const double* y0, const double* de, const double* dv, const double* zbase,
                                        const double* zmult, const int32_t* prcs, const float* zmin,
                                        const float* zmax, const float* zmed, const float* zmean,
                                        const double* zvar, int32_t* ierr);
QUANTREL_API void OUTPUT_GEOSOFT_HEADERS(const int32_t* unit, const int32_t* es, const int32_t* sf,
                                         const int32_t* ne, const int32_t* nv, const int32_t* kx, const float* x0,
                                         const float* y0, const float* de, const float* dv, const double* zbase,
                                         const double* zmult, const int32_t* prcs, const float* zmin,
                                         const float* zmax, const float* zmed, const float* zmean,
                                         const double* zvar, int32_t* ierr);
QUANTREL_API void READ_GEOSOFT_HEADER(const int32_t* unit, int32_t* es, int32_t* sf, int32_t* ne, int32_t* nv,
                                      int32_t* kx, double* x0, double* y0, double* de, double* dv, double* zbase,
                                      double* zmult, int32_t* prcs, float* zmin, float* zmax, float* zmed,
                                      float* zmean, double* zvar, int32_t* ierr);
QUANTREL_API void READ_GEOSOFT_HEADERS(const int32_t* unit, int32_t* es, int32_t* sf, int32_t* ne, int32_t* nv,
                                       int32_t* kx, float* x0, float* y0, float* de, float* dv, double* zbase,
                                       double* zmult, int32_t* prcs, float* zmin, float* zmax, float* zmed,
                                       float* zmean, double* zvar, int32_t* ierr);

/* Writes a working grid (4-byte reals) of NE x NV nodes, NAME replaced only when
 * complete. SOURCE: 0 DATA's rows from the south, -1 DATA's rows from the north,
 * -999 every node +1e32, otherwise a library handle open on a file of NE 4-byte
 * reals per row from the south (rewound and read; without such a handle, row i
 * is DATA(i + NE x (j - 1)), allowed only when NE <= NV). KX 1 stores the
 * southern row first, anything else the northern (-2). Values within twice the
 * single-precision spacing of DUMMY become -1e32; TRANSFORM 2 gives e^z,
 * 3 gives e^(z-1) above 1 and -e^(-z-1) below -1. ZMIN and ZMAX: the range of
 * the values above -1e30 written (+1e32 and -1e32 when none). IERR 0 written,
 * -1 nothing written (name under 3 characters, negative size, missing DATA, a
 * transposed read beyond DATA, a short source file, an output that cannot be
 * written). GEOOUTS takes X0, Y0, DE and DV in single precision. */
QUANTREL_API void GEOOUT(const char* name, int32_t name_length, const int32_t* source, const int32_t* ne,
                         const int32_t* nv, const float* data, const int32_t* kx, const double* x0,
                         const double* y0, const double* de, const double* dv, const float* dummy,
                         const int32_t* transform, float* zmin, float* zmax, int32_t* ierr);
QUANTREL_API void GEOOUTS(const char* name, int32_t name_length, const int32_t* source, const int32_t* ne,
                          const int32_t* nv, const float* data, const int32_t* kx, const float* x0, const float* y0,
                          const float* de, const float* dv, const float* dummy, const int32_t* transform,
                          float* zmin, float* zmax, int32_t* ierr);

/* A new Geosoft grid NEWNAME ("outfile.grd" when 1 character or less) with the
 * geometry, element size and kind, scaling and statistics of NAME (any format
 * GRDRDH reads): FLAG 0 a copy of its stored data, 1 zeros, else every node
 * empty (the dummy of its element kind). IERR 0 done; GRDRDH's negative status;
 * -3101 elements that are not 2- or 4-byte numbers; -3102 a copy of data that
 * is not an uncompressed Geosoft grid stored by rows; -3103 a copy of a grid
 * shorter than its header says; -3104 the new grid could not be written.
 * Nothing is written after a failure. */
QUANTREL_API void GEOCLONE(const char* name, int32_t name_length, const char* newname, int32_t newname_length,
                           const int32_t* flag, int32_t* ierr);

/* GEOFLIP: OUTFILE ("outfile.grd" when 1 character or less) := INFILE turned a
 * quarter turn counter-clockwise (eastern column -> northern row), stored from
 * the north. GEOVALID: a grid stored from the north is rewritten with its
 * southern row first (KX 1) through a temporary file renamed over it. Both
 * handle Geosoft grids of 1-, 2- or 4-byte elements stored by rows and leave
 * every existing file as it was when they cannot do their work. GEOLIMITS:
 * first and last stored column (C1, C2) and row (R1, R2) holding a value (a
 * real above -1e32, or an integer other than its kind's dummy); IERR -1 when no
 * node holds one (C1 = NE, C2 = 1, R1 = NV, R2 = 1), -2 when the grid cannot be
 * read, is stored by columns or holds reals other than 4-byte ones (outputs
 * left as they were); left as it was on success. */
QUANTREL_API void GEOFLIP(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length);
QUANTREL_API void GEOVALID(const char* name, int32_t name_length);
QUANTREL_API void GEOLIMITS(const char* name, int32_t name_length, int32_t* c1, int32_t* c2, int32_t* r1,
                            int32_t* r2, int32_t* ierr);

/* OUTFILE ("outfile.grd" when 1 character or less) := the smallest block of
 * INFILE's rows and columns holding every valid node, origin moved by whole
 * cells, values copied as stored. IERR 0 written; -1 nothing written (input
 * unreadable, refused, short, stored by columns or of reals other than 4
 * bytes; no valid node; output not writable). */
QUANTREL_API void GEOTRIM(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                          int32_t* ierr);

/* ---- library services, compression, IBM floats and SEG-Y, 64-bit integers ---- */

/* Runs COMMAND (up to its first NUL, at most 255 characters and never beyond its
 * length) through /bin/sh -c and waits for it to end: 0 when the shell ran it
 * (whatever the command's exit status), -1 when the shell could not be run. */
QUANTREL_API int32_t FSYSTEM(const char* command, int32_t command_length);
/* RESULT := the full path of the first regular file NAME in the folders of PATH,
 * blank-padded; value: its length, 0 when none is found or it does not fit. */
QUANTREL_API int32_t FINDFILEINPATH(const char* name, int32_t name_length, char* result, int32_t result_length);

/* zlib pass-throughs. DESTLEN in: room in DEST; out: bytes written. Value: zlib's
 * status (0 success, -2 unusable arguments, -3 damaged input, -4 out of memory,
 * -5 DEST too small). QOR_CRC32 takes CRC by value and returns zlib's crc32 of
 * LEN bytes of BUF continued from CRC. */
QUANTREL_API int32_t QOR_COMPRESS(uint8_t* dest, int32_t* destlen, const uint8_t* source, const int32_t* sourcelen);
QUANTREL_API int32_t QOR_UNCOMPRESS(uint8_t* dest, int32_t* destlen, const uint8_t* source,
                                    const int32_t* sourcelen);
QUANTREL_API uint32_t QOR_CRC32(uint32_t crc, const uint8_t* buf, const int32_t* len);
/* LZRW1 compression and decompression of SOURCELEN bytes of SOURCE into DEST.
 * DESTLEN in: room in DEST (SOURCELEN + 4 always suffices for compression);
 * out: bytes written (0 on failure). Value: 0 success, -2 unusable arguments,
 * -3 corrupt stream, -5 DEST too small. */
QUANTREL_API int32_t QOR_LZRW1_COMPRESS(const uint8_t* source, const int32_t* sourcelen, uint8_t* dest,
                                        int32_t* destlen);
QUANTREL_API int32_t QOR_LZRW1_DECOMPRESS(const uint8_t* source, const int32_t* sourcelen, uint8_t* dest,
                                          int32_t* destlen);

/* IBM System/360 single-precision words (each int32_t holds the 4 bytes as they
 * stand in a file, byte 1 at the lowest address) and IEEE singles. N <= 0
 * converts nothing. SINGLETOIBM works in integers, SINGLETOIBM_OLD in single
 * precision; both truncate the fraction and give the same words. */
QUANTREL_API void IBMTOSINGLE(const int32_t* n, const int32_t* ibm, float* single);
QUANTREL_API void SINGLETOIBM(const int32_t* n, const float* single, int32_t* ibm);
QUANTREL_API void SINGLETOIBM_OLD(const int32_t* n, const float* single, int32_t* ibm);
/* Reads NTRACES traces of NSAMP samples of a SEG-Y-style file into DATA(NSAMP,
 * NTRACES) (or IDATA with MODE 3 and 2- or 1-byte integer formats) and each
 * trace's minimum and maximum into RANGE(2, NTRACES). FORMAT 1 IBM, 7 IBM with
 * reversed bytes, -1/-7 little-endian IEEE, 2/-2 4-byte integers big/little-
 * endian, 3/-3 2-byte integers big/little-endian, 4/-4 unsigned bytes. START > 0:
 * the file is positioned at byte START + 2*(BEFORE + AFTER) and GAP bytes are
 * passed over before each trace as well as BEFORE; AFTER bytes follow each trace.
 * IERR is left as given on success; -1 fewer than 2 traces or samples (or a
 * needed array missing), -2 no buffer, -3 a positioning failed, -4 the file
 * cannot be opened, -5 the file ends before the last trace (the traces read stay
 * filled), -6 unknown FORMAT. */
QUANTREL_API void READ_SEGY_TRACES(const char* file, int32_t file_length, const int32_t* format, const int32_t* mode,
                                   const int32_t* start, const int32_t* gap, const int32_t* before,
                                   const int32_t* after, const int32_t* nsamp, const int32_t* ntraces, float* data,
                                   int16_t* idata, float* range, int32_t* ierr);

/* Signed 64-bit arithmetic modulo 2^64, in split form (HI signed upper word, LO
 * unsigned lower word) or whole (the A routines). Results may share the operands'
 * variables; CLO is stored before CHI. Division truncates toward zero; a
 * division by 0 gives 0. COMPARE: -1, 0 or 1 (signed). ENCODE: DEC the decimal
 * text ("*" when it does not fit, 16 asterisks beyond 16 characters), SIZE the
 * value in bytes, KB, MB, GB or TB with 2 decimals ("*" for a negative value or
 * when the number does not fit). */
QUANTREL_API void ADDI8(const int32_t* ahi, const int32_t* alo, const int32_t* bhi, const int32_t* blo, int32_t* chi,
                        int32_t* clo);
QUANTREL_API void ADDI8A(const int64_t* a, const int64_t* b, int64_t* c);
QUANTREL_API void SUBTRACTI8(const int32_t* ahi, const int32_t* alo, const int32_t* bhi, const int32_t* blo,
                             int32_t* chi, int32_t* clo);
QUANTREL_API void SUBTRACTI8A(const int64_t* a, const int64_t* b, int64_t* c);
QUANTREL_API void MULTIPLYI8(const int32_t* ahi, const int32_t* alo, const int32_t* bhi, const int32_t* blo,
                             int32_t* chi, int32_t* clo);
QUANTREL_API void MULTIPLYI8A(const int64_t* a, const int64_t* b, int64_t* c);
QUANTREL_API void DIVIDEI8(const int32_t* ahi, const int32_t* alo, const int32_t* bhi, const int32_t* blo,
                           int32_t* chi, int32_t* clo);
QUANTREL_API void DIVIDEI8A(const int64_t* a, const int64_t* b, int64_t* c);
QUANTREL_API int32_t COMPAREI8(const int32_t* ahi, const int32_t* alo, const int32_t* bhi, const int32_t* blo);
QUANTREL_API int32_t COMPAREI8A(const int64_t* a, const int64_t* b);
QUANTREL_API void ENCODEI8(const int32_t* hi, const int32_t* lo, char* dec, int32_t dec_length, char* size,
                           int32_t size_length);
QUANTREL_API void ENCODEI8A(const int64_t* a, char* dec, int32_t dec_length, char* size, int32_t size_length);

/* ---- grid imaging: colour schemes, colour spaces, BMP and TIFF writer ---- */

/* Colour R, G, B (0..1) of V under colour scheme CODE: V from -1 to below 0 is
 * white, below -1 black; 7, 8 colour cube; 1, 4 and |CODE| >= 10 grey; 3 entries
 * 1..8 of TABLE; 5, 6 the table (or six-segment rainbow) shaded by SHADE (-1..1)
 * with exponent control CONTRAST (1 neutral); 9 blue-white-red; otherwise
 * interpolation in TABLE when NTAB is not 0, else the six-segment rainbow (-2) or
 * the four-segment rainbow. TABLE is TABLE(4096, 3): red, green, blue channels of
 * 4096 reals each, entries 1..NTAB used (NTAB above 4096 taken as 4096, negative
 * as 0). */
QUANTREL_API void CLCRGB(const float* v, const float* shade, const float* contrast, const int32_t* code,
                         const int32_t* ntab, const float* table, float* r, float* g, float* b);
/* Palette of scheme CODE into COLOURS(256, 3) (red, green, blue arrays of 256,
 * 0..255): entry 1 white, 2 black, then the scheme's colours (225 for -5, 4, 5, 6;
 * 236 for -2, 1, 2, 9; the 16 Windows colour values PACKED for 3; 216 for 7, 8;
 * NCOL, at most 254, for other codes). AZIMUTH and INCLINATION (degrees) light
 * code 4. NCOL out: the entries written. */
QUANTREL_API void COLORMAP(const int32_t* code, const float* azimuth, const float* inclination,
                           const int32_t* packed, const int32_t* ntab, const float* table, int32_t* ncol,
                           int32_t* colours);
/* Colour R, G, B (0..255) of grid value Z on 4096 levels from ZMIN to ZMAX: |MODE|
 * 2 equalised through EQTAB(4096), 3 logarithmic, else linear; MODE negative or
 * REV 2 reverses. NTAB <= 0: entry of COLOURS(256, 3) among NCOL; else TABLE as
 * for CLCRGB. IERR 0; -1 ZMIN not below ZMAX; -2 Z a dummy (-1e30 or less) or
 * not a number; -3 no colours (NCOL outside 1..256 without TABLE, or a missing
 * table). R, G, B are written only when IERR is 0. */
QUANTREL_API void GRIDVAL_TO_COLOUR(const float* z, const int32_t* rev, const int32_t* mode, const float* zmin,
                                    const float* zmax, const int32_t* eqtab, const int32_t* ncol,
                                    const int32_t* colours, const int32_t* ntab, const float* table, int32_t* r,
                                    int32_t* g, int32_t* b, int32_t* ierr);

/* Hue (sextants: red 0, green 2, blue 4, magenta -1), saturation and lightness of
 * R, G, B (read clamped to 0..1), and back (not clamped). */
QUANTREL_API void RGBHSL(const float* r, const float* g, const float* b, float* h, float* s, float* l);
QUANTREL_API void HSLRGB(const float* h, const float* s, const float* l, float* r, float* g, float* b);
/* Rotated colour cube: H the angle (radians) around the grey axis, S the distance
 * from it, V the length along it. RGBHSV clamps R, G, B to 0..1 in place first;
 * HSVRGB clamps its results to 0..1. */
QUANTREL_API void RGBHSV(float* r, float* g, float* b, float* h, float* s, float* v);
QUANTREL_API void HSVRGB(const float* h, const float* s, const float* v, float* r, float* g, float* b);

/* ---- grid line decoding and the buffered block file ---- */

/* Buffered block files: the caller keeps HANDLE, POS (bytes of BUF in use),
 * BLOCK (4096-byte blocks moved so far) and BUF (at least 4096 bytes) and passes
 * them on every call. OPENBUFF opens NAME (created when missing, contents kept)
 * on the lowest free handle 101..1000: STATUS 0, or the negated errno of the
 * failed open (-EMFILE when no handle is free). */
QUANTREL_API void OPENBUFF(const char* name, int32_t name_length, int32_t* handle, int32_t* pos, int32_t* block,
                           int32_t* status);
/* Appends N bytes of SRC; each full block is written at BLOCK x 4096 + 1.
 * STATUS 0; -1 for N <= 0 (nothing changed); -3 a block cannot be written
 * (POS then holds that block's bytes and the rest of SRC is not taken);
 * -4 POS or BLOCK below 0. */
QUANTREL_API void PUTBUF(const int32_t* n, const void* src, const int32_t* handle, int32_t* pos, int32_t* block,
                         void* buf, int32_t* status);
/* Delivers the next N bytes into DST, reading a block when BLOCK is 0 or BUF is
 * used up; the file's last block may be short. STATUS 0; -1 the file ends
 * before the N bytes; -2 the block cannot be read; -4 POS or BLOCK below 0.
 * After a failure DST holds the bytes delivered so far and POS, BLOCK stand
 * after them (their values before the failed read). */
QUANTREL_API void GETBUF(const int32_t* n, void* dst, const int32_t* handle, int32_t* pos, int32_t* block,
                         void* buf, int32_t* status);
/* Writes the whole blocks buffered and then the POS bytes in use of the last
 * one (the file ends with the last byte put), closes the file, POS = BLOCK = 0.
 * After reads (GETBUF with no PUTBUF since) nothing is written. Value 0, or -3
 * when a write failed (the file is closed all the same). */
QUANTREL_API int32_t CLOSBUFF(const int32_t* handle, int32_t* pos, int32_t* block, const void* buf);
/* The 0-based byte offset of the file on HANDLE, not counting buffered bytes;
 * -1 when the handle is not open. The second argument is not read. */
QUANTREL_API int64_t GETBUFFPOS(const int32_t* handle, const int32_t* unused);
/* Moves the file on HANDLE to the 0-based byte OFFSET: STATUS and the value 0,
 * or -5 (negative offset, handle not open, move failed). */
QUANTREL_API int32_t SETBUFFPOS(const int32_t* handle, const int32_t* offset, int32_t* status);
/* BUF2VAL: |LEN| bytes from BUFFER(OFFSET + 1) to VAL, in reverse order when
 * LEN < 0; OFFSET (0-based) unchanged. VAL2BUF: |LEN| bytes of VAL to
 * BUFFER(OFFSET + 1), reversed when LEN < 0, then OFFSET += |LEN|. */
QUANTREL_API void BUF2VAL(const int32_t* offset, const void* buffer, const int32_t* len, void* val);
QUANTREL_API void VAL2BUF(int32_t* offset, void* buffer, const int32_t* len, const void* val);
/* Unpacks N (at most 4096) 12-byte plot vectors (x, y reals, pen code) from
 * BUFFER(OFFSET + 1), each 4-byte value reversed when ORDER < 0, appends them to
 * X, Y, CODE after the COUNT points stored and advances OFFSET by 12 per vector.
 * The first and last vector of a batch are kept; another move (code 3) to the
 * last point stored is dropped. */
QUANTREL_API void RDPLTVEC(int32_t* offset, const void* buffer, const int32_t* order, const int32_t* n, float* x,
                           float* y, int32_t* code, int32_t* count);

/* ---- grid conversion to the working grid and row access ---- */

/* Converts the grid INFILE, described by IHEADER and RHEADER as GRDRDH filled
 * them, into the working grid OUTFILE (4-byte reals, northern row first, z base
 * 0, multiplier 1): the window X1..X2, Y1..Y2 thinned to every XINC-th column
 * and YINC-th row (a step below 1: the whole grid, and the window and steps
 * come back as the grid's extent and 1, 1). On success IHEADER(14..17) and
 * RHEADER(10..15, 17..22) describe the output. STATUS 0, or negative: -1
 * refused (blank name, raster image, a window that covers no node, no memory);
 * -11 a format that cannot be converted; -12 the output cannot be written;
 * -13 the header declares more nodes than the file can hold (a binary line
 * takes its values times the element size, a text value at least one
 * character, fewer only through a format's repeat codes), refused before any
 * buffer is taken or line read; -3000 a binary line cannot be read; -1000 - k
 * stored text line k cannot be read (ZMap: minus the number of the file's line,
 * -1001 also a ZMap header that cannot be read);
 * -27 a GXF file without "#GRID"; -10001 / -10002 a compressed grid cannot be
 * expanded / its expanded copy opened; -10900 / -10902 no current folder / no
 * temporary name. A failed conversion leaves OUTFILE as it was. */
QUANTREL_API void GRDRDG(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                         int32_t* iheader, double* rheader, double* x1, double* x2, int32_t* xinc, double* y1,
                         double* y2, int32_t* yinc, int32_t* status);
/* The same routine under the name the viewers call. */
QUANTREL_API void GRDRDGD(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                          int32_t* iheader, double* rheader, double* x1, double* x2, int32_t* xinc, double* y1,
                          double* y2, int32_t* yinc, int32_t* status);
/* GRDRDG with RHEADER and the window in single precision. */
QUANTREL_API void GRDRDGS(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                          int32_t* iheader, float* rheader, float* x1, float* x2, int32_t* xinc, float* y1,
                          float* y2, int32_t* yinc, int32_t* status);

/* Row ROW (file order, from 1) of the working grid open on HANDLE, IHEADER(14)
 * values, read into or written from ROWDATA. RHEADER is not read. STATUS 0, or
 * -1 when the row cannot be transferred. */
QUANTREL_API void GRDRDL(const int32_t* handle, const int32_t* iheader, const double* rheader, const int32_t* row,
                         float* rowdata, int32_t* status);
QUANTREL_API void GRDRDLS(const int32_t* handle, const int32_t* iheader, const float* rheader, const int32_t* row,
                          float* rowdata, int32_t* status);
QUANTREL_API void GRDWRL(const int32_t* handle, const int32_t* iheader, const double* rheader, const int32_t* row,
                         const float* rowdata, int32_t* status);
QUANTREL_API void GRDWRLS(const int32_t* handle, const int32_t* iheader, const float* rheader, const int32_t* row,
                          const float* rowdata, int32_t* status);
/* Row ROW of the sun-gradient file open on HANDLE: IHEADER(14) east-gradient
 * codes into A, then as many north-gradient codes into B. STATUS 0, or -1 when
 * a read fails (B is left unread when A's read fails). */
QUANTREL_API void DRVRDL(const int32_t* handle, const int32_t* iheader, const double* rheader, const int32_t* row,
                         int16_t* a, int16_t* b, int32_t* status);
QUANTREL_API void DRVRDLS(const int32_t* handle, const int32_t* iheader, const float* rheader, const int32_t* row,
                          int16_t* a, int16_t* b, int32_t* status);
/* Bands BR, BG, BB of row ROW of the 8-bit raster open on HANDLE (PCI, BIL, BIP
 * or a byte raster, by IHEADER) widened into R, G, B (IHEADER(14) values each);
 * a band number outside 1..IHEADER(2) leaves its channel as it was. STATUS 0,
 * or -1 when a read fails. */
QUANTREL_API void BYTRDL(const int32_t* handle, const int32_t* iheader, const double* rheader, const int32_t* row,
                         const int32_t* br, const int32_t* bg, const int32_t* bb, int16_t* r, int16_t* g, int16_t* b,
                         int32_t* status);


/* ---- compressed grid expansion and the two-byte integer grid writer ---- */
/* EXPUNCOMPGRID: expands the compressed Geosoft grid INFILE (zlib, LZRW1 or
 * stored blocks) into the uncompressed Geosoft grid OUTFILE of the same element
 * type. IERR 0, or a negative status naming the failed step (-20000 blank name,
 * -20001/-20002 open, -20003..-20005 not a compressed grid, -20006..-20023
 * header and block tables, -21000-i..-30000-i block i); after a failure no
 * output file is left (an older file of that name stays as it was). */
QUANTREL_API void EXPUNCOMPGRID(const char* infile, int32_t infile_length, const char* outfile,
                                int32_t outfile_length, int32_t* ierr);
/* GEOOUTI2 / GEOOUTI2S (origin and spacing as 4-byte reals): writes NE x NV
 * 2-byte integers as a new Geosoft grid (ES 2, SF 1, KX 1) named NAME ("outfile.grd"
 * for one character or none), from ROWS_DATA / COLUMNS_DATA (SOURCE_UNIT 0) or
 * the file open on library handle SOURCE_UNIT from byte SOURCE_OFFSET + 1, in
 * SOURCE_ORDER 1, -2 (rows from south / north), -1, 2 (columns from south /
 * north). DUMMY becomes -32767; TRANSFORM 2 gives trunc(e^v), 3 trunc(e^(v-1))
 * above 1 and trunc(-e^(-v-1)) below -1 (held in the 2-byte range). ZMIN, ZMAX:
 * the range written (1e30, -1e30 when none). IERR 0; 1 written in full from row
 * reads (the whole grid did not fit in memory); -1 no source (no file on the
 * unit, unit -1, unknown order, negative size, missing array); -2 output cannot
 * be written; -3 negative offset or source file too short. No file is left
 * after a negative status. */
QUANTREL_API void GEOOUTI2(const char* name, int32_t name_length, const int32_t* source_unit,
                           const int32_t* source_order, const int32_t* ne, const int32_t* nv, const int16_t* rows_data,
                           const int16_t* columns_data, const int32_t* source_offset, const double* x0,
                           const double* y0, const double* de, const double* dv, const int16_t* dummy,
                           const int32_t* transform, float* zmin, float* zmax, int32_t* ierr);
QUANTREL_API void GEOOUTI2S(const char* name, int32_t name_length, const int32_t* source_unit,
                            const int32_t* source_order, const int32_t* ne, const int32_t* nv,
                            const int16_t* rows_data, const int16_t* columns_data, const int32_t* source_offset,
                            const float* x0, const float* y0, const float* de, const float* dv, const int16_t* dummy,
                            const int32_t* transform, float* zmin, float* zmax, int32_t* ierr);

/* ---- cell interpolation and grid rotation ---- */

/* Grid values at N points by cubic convolution (Catmull-Rom) of the 4 x 4 nodes
 * around each point. SOURCE 0 reads the nodes one by one from the working-grid
 * file NAME, any other value from GRID (NX values per row; storage sense -2 the
 * northern row first). MODE 0/1 values as they are, 2 natural logarithm, 3
 * signed logarithm (in and out: a negative N means |N| points and sets MODE 2).
 * Z(k) = -1e32 outside the node extent widened by half a cell. A point within
 * 0.01 cell of its nearest node takes that node's value. STATUS is written only
 * on failure: -1 SOURCE 0 with a blank NAME, or N of 0 (Z left unchanged);
 * -2 NAME cannot be opened; -3 the headers give no usable lattice (Z = -1e32). */
QUANTREL_API void GEO_CELL_INTERPOLATION(const int32_t* source, const char* name, int32_t name_length,
                                         const int32_t* iheader, const double* rheader, const float* grid,
                                         int32_t* mode, const int32_t* n, const double* x, const double* y,
                                         float* z, int32_t* status);

/* A new Geosoft grid OUTFILE ("outfile.grd" when 1 character or less) whose
 * node (x, y) takes INFILE's value at x' = (c (x-XC) + s (y-YC)) / XSCALE + XOFF,
 * y' = (c (y-YC) - s (x-XC)) / YSCALE + YOFF (s, c of ANGLE in degrees). GEOROT
 * samples a grid of 2-byte integers or 4-byte reals (lattice XINC_IN, YINC_IN,
 * X0_IN, Y0_IN, NX_IN, NY_IN) bilinearly, one missing corner of a cell
 * tolerated, and writes the same element type; GEOROTS takes the reals of
 * arguments 3-6, 9-12 and 16-21 in single precision. GEOROTD reads INFILE's
 * header (GRDRDH); a working grid of 4-byte reals is sampled by cubic
 * convolution in its own lattice (arguments 3-8 unused) and with TRANSFORM 2
 * (e^v) or 3 (signed) its values are transformed back; other element sizes go
 * to GEOROT. New row 1 (y = Y0) is stored first when KX is 1, last otherwise;
 * the header carries ZMIN, ZMAX. SPARE is not read. IERR: 0 written; -3201
 * input missing or short; -3202 elements other than 2-byte integers or 4-byte
 * reals, a grid stored by columns, or (GEOROTD) not a Geosoft grid; -3203 fewer
 * than 2 input columns or rows, a spacing not above 0, a negative size, a scale
 * of 0 or a term not finite; -3204 the new grid could not be written; GEOROTD
 * also GRDRDH's negative statuses. Nothing is written after a failure. */
QUANTREL_API void GEOROT(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                         const double* xinc_in, const double* yinc_in, const double* x0_in, const double* y0_in,
                         const int32_t* nx_in, const int32_t* ny_in, const double* xinc, const double* yinc,
                         const double* x0, const double* y0, const int32_t* nx, const int32_t* ny,
                         const float* angle, const double* xc, const double* yc, const double* xoff,
                         const double* yoff, const double* xscale, const double* yscale, const int32_t* kx,
                         const void* spare, const float* zmin, const float* zmax, int32_t* ierr);
QUANTREL_API void GEOROTS(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                          const float* xinc_in, const float* yinc_in, const float* x0_in, const float* y0_in,
                          const int32_t* nx_in, const int32_t* ny_in, const float* xinc, const float* yinc,
                          const float* x0, const float* y0, const int32_t* nx, const int32_t* ny,
                          const float* angle, const float* xc, const float* yc, const float* xoff,
                          const float* yoff, const float* xscale, const float* yscale, const int32_t* kx,
                          const void* spare, const float* zmin, const float* zmax, int32_t* ierr);
QUANTREL_API void GEOROTD(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                          const double* xinc_in, const double* yinc_in, const double* x0_in, const double* y0_in,
                          const int32_t* nx_in, const int32_t* ny_in, const double* xinc, const double* yinc,
                          const double* x0, const double* y0, const int32_t* nx, const int32_t* ny,
                          const float* angle, const double* xc, const double* yc, const double* xoff,
                          const double* yoff, const double* xscale, const double* yscale, const int32_t* kx,
                          const int32_t* transform, const void* spare, const float* zmin, const float* zmax,
                          int32_t* ierr);

/* ---- cubic splines and grid draping ---- */

/* Fits the cubic spline through (TAU(i), C(1,i)), i = 1..N, TAU strictly
 * increasing, C a 4 x N column-major array: rows 2 to 4 of column i receive the
 * first, second and third derivatives at TAU(i) of the piece on [TAU(i), TAU(i+1)].
 * End conditions IBCBEG, IBCEND: 0 not-a-knot, 1 the slope given in C(2,1) /
 * C(2,N), 2 (and above) the second derivative given there; negative codes act
 * as 0. With N below 2, C is left unchanged. */
QUANTREL_API void CUBSPL(const int32_t* n, const double* tau, double* c, const int32_t* ibcbeg,
                         const int32_t* ibcend);
/* The spline CUBSPL fitted, at X; C(1,1) at or below TAU(1) and C(1,N) at or
 * beyond TAU(N). The interval search starts from the interval found last. */
QUANTREL_API double CUBVAL(const int32_t* n, const double* tau, const double* c, const double* x);
/* The interval of the increasing table XT(1..LXT) that holds X: LEFT = 1 and
 * MFLAG = -1 when X < XT(1); LEFT = LXT and MFLAG = 1 when X >= XT(LXT); else
 * MFLAG = 0 and XT(LEFT) <= X < XT(LEFT+1). The search starts from the interval
 * found last (shared with CUBVAL). LXT below 1 leaves LEFT and MFLAG unchanged. */
QUANTREL_API void INTERV(const double* xt, const int32_t* lxt, const double* x, int32_t* left, int32_t* mflag);
/* Writes OUTFILE, a Geosoft grid of NX x NY nodes from (X0, Y0) by (XINC, YINC),
 * of the input's element type and scaling: node (x, y) takes the input INFILE
 * (origin moved by -XSHIFT, -YSHIFT) at (x, y - d(x)), d the not-a-knot spline
 * through the NPTS points (XPTS, ZPTS), held at its end heights, sampled
 * bilinearly (one missing corner tolerated). KX 1 writes the southern row first.
 * IERR 0; -1 refused (blank name, bad or 1-byte input, fewer than 2 curve points
 * or unordered abscissae); -2 the input cannot be read; -3 the output cannot be
 * written. GEODRAPES takes the reals and curve points in single precision. */
QUANTREL_API void GEODRAPE(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                           const int32_t* kx, const double* xinc, const double* yinc, const double* x0,
                           const double* y0, const int32_t* nx, const int32_t* ny, const int32_t* npts,
                           const double* xpts, const double* zpts, const double* xshift, const double* yshift,
                           int32_t* ierr);
QUANTREL_API void GEODRAPES(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
                            const int32_t* kx, const float* xinc, const float* yinc, const float* x0,
                            const float* y0, const int32_t* nx, const int32_t* ny, const int32_t* npts,
                            const float* xpts, const float* zpts, const float* xshift, const float* yshift,
                            int32_t* ierr);

/* ---- grid imaging: statistics, histograms, in-memory grids ---- */

/* Statistics of the working grid NAME (IHEADER as GRDRDH filled it): valid
 * nodes are above -1e30; RHEADER(10..13) := minimum, maximum, mean and
 * population standard deviation (all -1e32 when no node is valid). IERR 0;
 * -1 blank name, raster format, compressed or byte-reversed Geosoft grid or
 * elements other than 4-byte reals; -3 file cannot be opened or read; -4 file
 * shorter than its header says, or a Geosoft grid of another size. */
QUANTREL_API void GRDSTAT(const char* name, int32_t name_length, int32_t* iheader, double* rheader, float* zmin,
                          float* zmax, float* mean, float* std_dev, int32_t* nvalid, int32_t* ndummy, int32_t* ierr);
QUANTREL_API void GRDSTATS(const char* name, int32_t name_length, int32_t* iheader, float* rheader, float* zmin,
                           float* zmax, float* mean, float* std_dev, int32_t* nvalid, int32_t* ndummy, int32_t* ierr);
/* 4096-bin histograms HIST of a working grid over the display range
 * RHEADER(14..15); an unset range is taken from RHEADER(10..11) and narrowed
 * by clipping PCT percent from each tail, each range written back. GRDCUMHST
 * (every node up to 513 per axis) also makes the equalisation TABLE (4096
 * levels 1..4096); GRDHST_SUBSET bins the window X1..X2, Y1..Y2. IERR 0; -1
 * refused (blank name, raster, compressed grid, inverted or dummy range, empty
 * or outside window); -2 fewer than two columns or rows; -3, -4 as GRDSTAT.
 * The S twins take RHEADER (and the window) in single precision. */
QUANTREL_API void GRDHST(const char* name, int32_t name_length, int32_t* iheader, double* rheader, const float* pct,
                         int32_t* hist, int32_t* ierr);
QUANTREL_API void GRDHSTS(const char* name, int32_t name_length, int32_t* iheader, float* rheader, const float* pct,
                          int32_t* hist, int32_t* ierr);
QUANTREL_API void GRDHST_SUBSET(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                                const double* x1, const double* x2, const double* y1, const double* y2,
                                const float* pct, int32_t* hist, int32_t* ierr);
QUANTREL_API void GRDHST_SUBSETS(const char* name, int32_t name_length, int32_t* iheader, float* rheader,
                                 const float* x1, const float* x2, const float* y1, const float* y2, const float* pct,
                                 int32_t* hist, int32_t* ierr);
QUANTREL_API void GRDCUMHST(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                            const float* pct, int32_t* hist, int32_t* table, int32_t* ierr);
QUANTREL_API void GRDCUMHSTS(const char* name, int32_t name_length, int32_t* iheader, float* rheader,
                             const float* pct, int32_t* hist, int32_t* table, int32_t* ierr);
/* Reads the grid NAME into GRID (IHEADER(8) x IHEADER(9) reals as given on
 * entry), converting any grid that is not a working grid through a temporary
 * file. IERR 0; -1 blank name, failed conversion or short file; -2 size on
 * entry not positive or above 2^31 - 1 values; -3 file cannot be opened; -4
 * the file holds another number of values; -10900 no temporary file. */
QUANTREL_API void GEOLOAD(const char* name, int32_t name_length, int32_t* iheader, double* rheader, float* grid,
                          int32_t* ierr);
/* Statistics of GRID into RHEADER(10..13) and IHEADER(16..17) (dummy: within
 * two single-precision spacings of RHEADER(7)). IERR 0, -1 empty grid. */
QUANTREL_API void GEOSTAT(const float* grid, int32_t* iheader, double* rheader, int32_t* nvalid, int32_t* ndummy,
                          int32_t* ierr);
/* NBINS-bin normalised histogram HIST and cumulative fraction CUM of GRID over
 * its statistics' range, clipping (1 - FRACTION) / 2 from each tail when 0 <
 * FRACTION <= 1. IERR 0; -1 empty grid, NBINS < 1 or no valid value. */
QUANTREL_API void GEOHIST(const float* grid, int32_t* iheader, double* rheader, const float* fraction,
                          const int32_t* nbins, float* hist, float* cum, float* binw, float* lo, float* hi,
                          int32_t* ncount, int32_t* ierr);
QUANTREL_API void GEOHISTS(const float* grid, int32_t* iheader, float* rheader, const float* fraction,
                           const int32_t* nbins, float* hist, float* cum, float* binw, float* lo, float* hi,
                           int32_t* ncount, int32_t* ierr);
/* Byte-value counts of the colour channels (bands IHEADER(10..12), and (13)
 * when above 0 and not PCI) of the 8-bit raster NAME over the window X1..X2,
 * Y1..Y2 (else the whole image) into HIST, columns of 4096 entries; entry v + 1
 * counts byte v, values 0 and 255 reported as 0. CHEADER: GRDRDH's 16 texts
 * (band b's file name in text b + 1, opened only in NAME's folder); its length
 * is not read. IERR 0; -1 refused; -2 empty window; -3 file unreadable. */
QUANTREL_API void RASHST(const char* name, int32_t name_length, int32_t* iheader, double* rheader, char* cheader,
                         int32_t cheader_length, int32_t* hist, const double* x1, const double* x2, const double* y1,
                         const double* y2, int32_t* ierr);

/* ---- grid imaging: renderers and the sun-gradient file ---- */

/* Grid file GRID as a picture BMP, one pixel per node (a BMP, or a GeoTIFF for
 * a name ending .TIF/.tif/.TIFF/.tiff, EPSG written when above 0). Values go on
 * 4096 levels from ZMIN to ZMAX (ZMIN >= ZMAX: the grid's range, returned):
 * |MODE| 2 equalised through EQTAB(4096), 3 logarithmic, else linear; MODE
 * negative or REV 2 reverses. Level k picks colour 1..NCOL of COLOURS(256, 3);
 * BITS 8 palette indices, else 24-bit. Nodes without value: index 0, or black
 * for BACKGROUND 1 and white otherwise. SPARE is not read. IERR 0; -1 refused
 * (blank or missing name, raster format, no colour range, output name under
 * five characters, NCOL outside 1..256); GRDRDH's negative status; -5001 the
 * grid cannot be read or is short; -5003 the picture cannot be written. */
QUANTREL_API void GRID_TO_BMP(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                              const int32_t* background, const int32_t* rev, const int32_t* mode, float* zmin,
                              float* zmax, const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                              const int32_t* bits, const int32_t* epsg, const int32_t* spare, int32_t* ierr);
/* GRID lit from (LX, LY, LZ) with the gradients of its sun file SUN: colour
 * level 0..4095 (MODE 2 equalised, |MODE| 3 logarithmic, else linear; REV 2
 * reverses the colours and inverts the relief), shade 0..63 from the slope
 * sines SLOPES(64) scaled between DMIN and DMAX. BITS 8: index 1 + 15 levels +
 * 15 x 15 shades into the NCOL (225) palette COLOURS; else 24-bit colours of
 * CLCRGB code 5 with NTAB, TABLE. Statuses as GRID_TO_BMP, and -5002 when SUN
 * is not the gradient file of the grid's size or is short. */
QUANTREL_API void GRIDSUN_TO_BMP(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length,
                                 const char* bmp, int32_t bmp_length, const int32_t* background, const int32_t* rev,
                                 const int32_t* mode, float* zmin, float* zmax, const int32_t* eqtab,
                                 const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table,
                                 const float* lx, const float* ly, const float* lz, const float* dmin,
                                 const float* dmax, const float* slopes, const int32_t* bits, const int32_t* epsg,
                                 const int32_t* spare, int32_t* ierr);
/* GRID as a 24-bit picture: levels as GRID_TO_BMP (the logarithmic levels
 * rising faster), colours interpolated in the ramp TABLE(4096, 3) of NTAB
 * entries, or with NTAB <= 0 colour 1..NCOL of COLOURS(256, 3). Statuses as
 * GRID_TO_BMP. */
QUANTREL_API void GRIDCOLTAB_TO_BMP(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                    const int32_t* background, const int32_t* rev, const int32_t* mode, float* zmin,
                                    float* zmax, const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                    const int32_t* ntab, const float* table, const int32_t* epsg,
                                    const int32_t* spare, int32_t* ierr);
/* Sun-gradient file SUNNAME of the working grid NAME (IHDR, RHDR as GRDRDH
 * gives them): per row from the north, nx east then nx north two-byte codes (0
 * no gradient, else 9..246, 129 flat). IERR 0; -1 refused (blank name, not a
 * Geosoft grid, no memory); -2 the grid cannot be read or is short; -3 the file
 * cannot be written. GRDDRVS takes RHDR in single precision. */
QUANTREL_API void GRDDRV(const char* name, int32_t name_length, const int32_t* iheader, const double* rheader,
                         const char* sunname, int32_t sunname_length, int32_t* ierr);
QUANTREL_API void GRDDRVS(const char* name, int32_t name_length, const int32_t* iheader, const float* rheader,
                          const char* sunname, int32_t sunname_length, int32_t* ierr);

/* ---- grid imaging: earlier renderers and raster to bitmap ---- */
/* GRID (headers IHDR, RHDR from the caller) as a BMP of COLOURS(256, 3)'s NCOL
 * colours (3..256; colour 1 the background, entry 0), the ramp over colours 3
 * to NCOL; BITS 24 gives 24-bit colour, else 8-bit. IHDR(13) > 0 asks for a
 * picture that wide (nodes enlarged or decimated) and is set to 0. ZMIN >= ZMAX
 * takes RHDR(14), RHDR(15). IERR 0; -1 refused (blank name, raster format,
 * RHDR(14) > RHDR(15), colour count); -5001 the grid cannot be read, is short or
 * does not match IHDR; -5003 the picture cannot be written. GRD2BMPS takes
 * RHDR as 22 4-byte reals. */
QUANTREL_API void GRD2BMP(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length, int32_t* ihdr,
                          const double* rhdr, const int32_t* mode, float* zmin, float* zmax, const int32_t* eqtab,
                          const int32_t* ncol, const int32_t* colours, const int32_t* bits, int32_t* ierr);
QUANTREL_API void GRD2BMPS(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length, int32_t* ihdr,
                           const float* rhdr, const int32_t* mode, float* zmin, float* zmax, const int32_t* eqtab,
                           const int32_t* ncol, const int32_t* colours, const int32_t* bits, int32_t* ierr);
/* GRID (headers IHDR, RHDR from the caller) lit through its sun-gradient file
 * SUN as GRIDSUN_TO_BMP draws it, into a BMP over RHDR(14) to RHDR(15): BITS 8
 * gives the 8-bit palette of COLOURS(256, 3)'s colours 1 to NCOL (226..256;
 * index 0 colour 1, the 225 shaded indices colours 2 to 226), any other BITS
 * 24-bit colours of CLCRGB code 5 with NTAB, TABLE, nodes without value white.
 * IERR 0; -1 refused (blank name, raster format, RHDR(14) >= RHDR(15), colour
 * count); -5001 the grid cannot be read, is short or does not match IHDR;
 * -5002 SUN is missing, not this grid's gradient file or short; -5003 the
 * picture cannot be written. GRDSUN2BMPS takes RHDR as 22 4-byte reals. */
QUANTREL_API void GRDSUN2BMP(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length,
                             const char* bmp, int32_t bmp_length, const int32_t* ihdr, const double* rhdr,
                             const int32_t* bits, const int32_t* rev, const int32_t* mode, const int32_t* eqtab,
                             const int32_t* ncol, const int32_t* colours, const float* lx, const float* ly,
                             const float* lz, const float* dmin, const float* dmax, const float* slopes,
                             const int32_t* ntab, const float* table, int32_t* ierr);
QUANTREL_API void GRDSUN2BMPS(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length,
                              const char* bmp, int32_t bmp_length, const int32_t* ihdr, const float* rhdr,
                              const int32_t* bits, const int32_t* rev, const int32_t* mode, const int32_t* eqtab,
                              const int32_t* ncol, const int32_t* colours, const float* lx, const float* ly,
                              const float* lz, const float* dmin, const float* dmax, const float* slopes,
                              const int32_t* ntab, const float* table, int32_t* ierr);
/* GRID as a 24-bit BMP, one pixel per node, over RHDR(14) to RHDR(15): colours
 * interpolated in the ramp TABLE(4096, 3) of NTAB (1..4096) entries, or with
 * NTAB <= 0 colours 3 to NCOL of COLOURS(256, 3); a negative MODE reverses;
 * nodes without value white. IERR as GRD2BMP (-1 also for RHDR(14) >= RHDR(15)).
 * GRD2BMPCOLTABS takes RHDR as 22 4-byte reals. */
QUANTREL_API void GRD2BMPCOLTAB(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                const int32_t* ihdr, const double* rhdr, const int32_t* mode, const int32_t* eqtab,
                                const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table,
                                int32_t* ierr);
QUANTREL_API void GRD2BMPCOLTABS(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                 const int32_t* ihdr, const float* rhdr, const int32_t* mode, const int32_t* eqtab,
                                 const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table,
                                 int32_t* ierr);
/* The window X1..X2, Y1..Y2 of the 8-bit raster RASTER (IHDR, RHDR, CHDR as
 * GRDRDH fills them; an ER Mapper raster by its .ers name), every XINC-th
 * column and YINC-th row (both clamped to 1..a fifth of the columns, rows and
 * returned), as a picture BMP: OUTKIND 0 a BMP, southern row first; else
 * headerless planar rows from the north (NC red, green, blue bytes, an
 * ER Mapper intensity plane with NBANDS >= 4 and 24-bit output, or NC indexes
 * for 8-bit pixels). NBANDS 1 shows band IHDR(10) (1 when below 1) as palette
 * indexes, palette LUT(0:256, 1..3); else bands IHDR(10..12) (or 1, 2, 3) as
 * red, green, blue, through LUT(v, 1..3) when LUTMODE is 2, darkened by band
 * IHDR(13) (LUT(v, 4)) when NBANDS >= 4 and IHDR(13) > 0 (not PCI), reversed
 * when REV is 2; BITS 8 makes colour-cube indexes 0..216 with the palette
 * COLOURS(0:256, 1..3), else 24-bit colour. An 8-bit BMP's palette is NCOL
 * (1..256) entries, padded with black to every index its pixels can take.
 * PCI band files (one per band) are named in text b + 1 of CHDR and opened only
 * in RASTER's folder; CHDR_LENGTH is not read. IERR 0; -1 refused (blank name,
 * empty window, header of no 8-bit raster, band outside 1..IHDR(2), NCOL, a
 * blank band file name); -2 a raster or band file missing, unreadable or
 * shorter than the header says; -3 the output cannot be written. A failed call
 * leaves an existing output as it was. RAS2BMPS takes RHDR and the window in
 * single precision. */
QUANTREL_API void RAS2BMP(const int32_t* outkind, const char* raster, int32_t raster_length, const char* bmp,
                          int32_t bmp_length, int32_t* ihdr, double* rhdr, char* chdr, int32_t chdr_length,
                          const double* x1, const double* x2, int32_t* xinc, const double* y1, const double* y2,
                          int32_t* yinc, const int32_t* nbands, const int32_t* lutmode, const int32_t* lut,
                          const int32_t* bits, const int32_t* rev, const int32_t* ncol, const int32_t* colours,
                          int32_t* ierr);
QUANTREL_API void RAS2BMPS(const int32_t* outkind, const char* raster, int32_t raster_length, const char* bmp,
                           int32_t bmp_length, int32_t* ihdr, float* rhdr, char* chdr, int32_t chdr_length,
                           const float* x1, const float* x2, int32_t* xinc, const float* y1, const float* y2,
                           int32_t* yinc, const int32_t* nbands, const int32_t* lutmode, const int32_t* lut,
                           const int32_t* bits, const int32_t* rev, const int32_t* ncol, const int32_t* colours,
                           int32_t* ierr);
/* ---- grid imaging: multi-grid compositor and image mosaic ---- */
/* Up to four working grids (FILES: names, each followed by a carriage return;
 * SUNFILES: the sun-gradient files of inputs 1 to 3, read in MODE 4, 5, 12)
 * composed into the picture BMP (a BMP, or a GeoTIFF for a .tif name) of NX x
 * NY pixels: output column i takes source column (i-1) COLSTEP + COLOFF(m) + 1
 * and output row t (from the top) source row (t-1) ROWSTEP + 1 + ROWOFF(m) of
 * input m, which takes part when KIND(m) is 2. MODE: 1 and every mode without
 * its own rule the first of inputs 1..3 with data, 24-bit colours of CLCRGB
 * with MODE as scheme (8-bit: 1 + (NCOL-1) level div 4096); 3 entry of
 * EQTAB(.,5) at the level; 4 shaded relief of the gradient codes; 5 and 12
 * the level lit through SLOPES(0:63), LX, LY, LZ, DMIN, DMAX; 6 colour of
 * input 1 with the brightness of input 4 (SHOWALL keeps pixels only one
 * covers); 7 inputs 1..3 as red, green, blue, modulated by input 4 (BLEND,
 * FMIN, FMAX). Levels 0..4095: channel 1 of ZMIN(5), ZMAX(5), ZSTEP(5),
 * EQTAB(4096, 5) for the single-scale modes (ZADD(m) added), channels 2..5
 * for inputs 1..4 in modes 6 and 7; STRETCH(m) 2 equalised, 3 logarithmic;
 * REV(m) 2 reverses. 8-bit for MODE 1, 3, 4 or BITS 8 (palette BACKGROUND and
 * COLOURS(256, 3)'s NCOL colours), else 24-bit; no data: BACKGROUND 1 black,
 * else white (8-bit: index 0); TIFF georeferencing of the first named input
 * on the output lattice, EPSG when above 0. The SPAREs are not read. IERR 0;
 * -1 refused (a missing name or file, a header GRDRDH refuses, a raster
 * format, not a working grid, output name under five characters, NX or NY
 * below 1, a palette too small for the mode's indexes, a missing table);
 * -5001 a grid is short; -5002 a sun-gradient file is missing, not its
 * grid's or short; -5003 the picture cannot be written. */
QUANTREL_API void IMAGE_TO_BMP(const char* files, int32_t files_length, const char* sunfiles,
                               int32_t sunfiles_length, const char* bmp, int32_t bmp_length, const int32_t* nx,
                               const int32_t* ny, const int32_t* colstep, const int32_t* rowstep,
                               const int32_t* kind, const int32_t* coloff, const int32_t* rowoff,
                               const int32_t* spare14, const int32_t* background, const int32_t* rev,
                               const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table,
                               const int32_t* mode, const int32_t* showall, const int32_t* blend, const float* fmin,
                               const float* fmax, const int32_t* stretch, const float* zmin, const float* zmax,
                               const int32_t* eqtab, const float* zstep, const float* zadd, const float* lx,
                               const float* ly, const float* lz, const float* dmin, const float* dmax,
                               const float* slopes, const int32_t* bits, const int32_t* epsg, const int32_t* spare40,
                               int32_t* ierr);
/* The pictures of IMAGE_TO_BMP written as the pixel rows of the existing BMP
 * named BMP (its header and palette stay), from the pixel-data offset its
 * header records, the southern row first: inputs described by the caller's
 * IHDR(17, 4) and RHDR(22, 4) (working-grid columns and rows IHDR(14), (15));
 * single-scale modes over ZMIN..ZMAX with ZSTEP(1) (mode 3 ZSTEP(5), mode 6's
 * colour ZSTEP(2)); mode 7's grids and mode 6's and 7's input 4 over their own
 * RHDR(14)..RHDR(15) with ZSTEP(m + 1). Rows of NX bytes when PALETTE is 1,
 * MODE 3 or BITS 8, else 3 NX, padded to 4, at most 120000 bytes. IERR 0; -1
 * refused (input 1 of a raster format, NX or NY below 1, a row too long,
 * modes 1 and 4 on a 24-bit picture, a missing name or table); -5001 an input
 * cannot be read, is not a working grid or disagrees with its IHDR; -5002 a
 * sun-gradient file is missing, not its grid's or short; -5003 the BMP cannot
 * be read or written; -5004 the BMP's size, depth, offset, length or palette
 * disagrees. A failed call leaves the BMP as it was. IMG2BMPS takes RHDR in
 * single precision. */
QUANTREL_API void IMG2BMP(const int32_t* mode, const int32_t* showall, const int32_t* blend, const int32_t* spare4,
                          const int32_t* spare5, const int32_t* background, const float* lx, const float* ly,
                          const float* lz, const float* dmin, const float* dmax, const float* slopes,
                          const int32_t* bits, const int32_t* rev, const int32_t* ncol, const int32_t* spare16,
                          const int32_t* palette, const int32_t* ntab, const float* table, const int32_t* kind,
                          const char* files, int32_t files_length, const char* sunfiles, int32_t sunfiles_length,
                          const int32_t* ihdr, const double* rhdr, const int32_t* nx, const int32_t* ny,
                          const int32_t* colstep, const int32_t* rowstep, const int32_t* coloff,
                          const int32_t* rowoff, const int32_t* spare33, const int32_t* stretch,
                          const int32_t* eqtab, const float* zstep, const float* zmin, const float* zmax,
                          const float* zadd, const char* bmp, int32_t bmp_length, int32_t* ierr);
QUANTREL_API void IMG2BMPS(const int32_t* mode, const int32_t* showall, const int32_t* blend, const int32_t* spare4,
                           const int32_t* spare5, const int32_t* background, const float* lx, const float* ly,
                           const float* lz, const float* dmin, const float* dmax, const float* slopes,
                           const int32_t* bits, const int32_t* rev, const int32_t* ncol, const int32_t* spare16,
                           const int32_t* palette, const int32_t* ntab, const float* table, const int32_t* kind,
                           const char* files, int32_t files_length, const char* sunfiles, int32_t sunfiles_length,
                           const int32_t* ihdr, const float* rhdr, const int32_t* nx, const int32_t* ny,
                           const int32_t* colstep, const int32_t* rowstep, const int32_t* coloff,
                           const int32_t* rowoff, const int32_t* spare33, const int32_t* stretch,
                           const int32_t* eqtab, const float* zstep, const float* zmin, const float* zmax,
                           const float* zadd, const char* bmp, int32_t bmp_length, int32_t* ierr);
/* Mosaic of NIMG georeferenced pixel arrays (8-bit palette or 24-bit, southern
 * row first) into the 24-bit BMP named BMP, NX x NY pixels of ROWBYTES-byte
 * rows; FILES names the images, each followed by a carriage return. The last
 * argument is the status: 0; -1 the output cannot be written; -2 an image
 * cannot be opened; -3 an image row lies beyond its file's end; -4 a size the
 * call cannot hold (ROWBYTES below 3 NX or above 65532, an image row above
 * 65532 bytes, a name above 64 characters, fewer names than images, a spacing
 * not positive). A failed call leaves an existing BMP as it was. MRGBMPS takes
 * the picture's reals in single precision. */
QUANTREL_API void MRGBMP(const int32_t* spare1, const int32_t* nx, const int32_t* ny, const double* spare4,
                         const double* dy, const double* x0, const double* spare7, const double* spare8,
                         const double* ymax, const float* ext, const int32_t* isize, const int32_t* ioff,
                         const int32_t* spare13, const int32_t* irecl, const int32_t* ipal, int32_t* units,
                         int32_t* rownow, const int32_t* nimg, const int32_t* rowbytes, const int32_t* grey,
                         const int32_t* spare21, const int32_t* pal, const int32_t* colour, const double* xw,
                         const double* dxcol, int32_t* col, const int32_t* mode, const char* files,
                         int32_t files_length, const char* bmp, int32_t bmp_length, int32_t* ierr);
QUANTREL_API void MRGBMPS(const int32_t* spare1, const int32_t* nx, const int32_t* ny, const float* spare4,
                          const float* dy, const float* x0, const float* spare7, const float* spare8,
                          const float* ymax, const float* ext, const int32_t* isize, const int32_t* ioff,
                          const int32_t* spare13, const int32_t* irecl, const int32_t* ipal, int32_t* units,
                          int32_t* rownow, const int32_t* nimg, const int32_t* rowbytes, const int32_t* grey,
                          const int32_t* spare21, const int32_t* pal, const int32_t* colour, const float* xw,
                          const float* dxcol, int32_t* col, const int32_t* mode, const char* files,
                          int32_t files_length, const char* bmp, int32_t bmp_length, int32_t* ierr);

/* ---- triangulation and scattered-data gridding ---- */
/* Bin-sorted Delaunay triangulation of the N points numbered in PLIST (each
 * 1..NPTS, once) of X, Y (NPTS + 3 entries; X, Y at NPTS+1..NPTS+3 receive the
 * enclosing triangle's normalised corners). Result: NTRI triangles, V(3, T) the
 * corners counter-clockwise, E(3, T) the triangle across the edge from V(i, T)
 * to V(i mod 3 + 1, T), 0 on the boundary; V and E need 3 x (2 NPTS + 1)
 * entries, IWORK NPTS. Thin hull triangles can be missing. PLIST comes back in
 * bin order; the listed coordinates are restored to within their last bits.
 * One listed point or all at one place give no triangle. IER 0; -1000 the count
 * after insertion is not 2N + 1 (N negative); -1001 the swap stack is full;
 * -1002 the walk locating a point would not end; -1003 a neighbour does not name
 * its neighbour back; -1004 refused before any change (NPTS negative, a PLIST
 * entry out of range or repeated, a coordinate not finite, an extent that cannot
 * be normalised). */
QUANTREL_API void DELTRI(const int32_t* npts, const int32_t* n, double* x, double* y, int32_t* plist,
                         int32_t* iwork, int32_t* ntri, int32_t* v, int32_t* e, int32_t* ier);
/* Linear interpolation at (XP, YP) on the table NTRI, V, E of DELTRI with node
 * values Z: walks from triangle ITRI (NTRI when ITRI is outside 1..NTRI) and
 * returns the triangle used in ITRI and the value in ZP. The third and fourth
 * arguments are not read. Beyond the triangulated region ZP is the plane of
 * the boundary triangle reached, extended to the point. IER 0 (inside or
 * beyond); 1 the triangle reached has zero area (ZP unchanged); -1 NTRI below
 * 1; -2 a corrupt table (a
 * neighbour or corner number out of range, or a walk that would not end); ITRI
 * and ZP unchanged on -1 and -2. */
QUANTREL_API void TRIVAL(const double* xp, const double* yp, const int32_t* ignored1, const int32_t* ignored2,
                         const double* x, const double* y, const double* z, const int32_t* ntri, const int32_t* v,
                         const int32_t* e, int32_t* itri, float* zp, int32_t* ier);
/* Delaunay triangulation of N scattered nodes into the adjacency lists LIST,
 * LPTR (at least 6N-12 entries each), LEND (N) and LNEW: node K's neighbours run
 * counterclockwise from LIST(LPTR(LEND(K))) round to LIST(LEND(K)), the last
 * neighbour of a hull node stored negated. TRMESH first drops every node closer
 * than 1/32 of a bucket (the extent / 32767 per axis) in x and y to an earlier
 * node of the same bucket, compacting X, Y and the companion array W in their
 * order and reducing N, and rotates the nodes left while the first three are
 * collinear. TRMESH8 keeps the nodes as given (N, X, Y, W only read). IER:
 * 0; -1 fewer than 3 nodes; -2 all nodes collinear (TRMESH8: the first three);
 * -3 the work arrays cannot be allocated; -4 a swap failed (lists invalid);
 * -5 a node cannot be located (a coordinate is not finite, or the lists are
 * corrupt); L > 0 a node coincides exactly with node L (the lists then describe
 * the nodes before it). On a failure the lists describe the nodes inserted so
 * far, LEND 0 for the others. */
QUANTREL_API void TRMESH(int32_t* n, float* x, float* y, float* w, int32_t* list, int32_t* lptr, int32_t* lend,
                         int32_t* lnew, int32_t* ier);
QUANTREL_API void TRMESH8(const int32_t* n, const double* x, const double* y, const double* w, int32_t* list,
                          int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier);
/* Adds node K at (XK, YK) with companion value WK to the triangulation of nodes
 * 1..N, the location walk starting at node IST (1..N). K lies in 1..N+1, or in
 * 1..LCC(1) with NCC constraint curves starting at nodes LCC(1..NCC) (LCC is not
 * read when NCC is 0); nodes K..N and every LCC entry move up by one. The lists
 * need room for N+1 nodes. IER: 0 (N incremented); -1 an argument out of range
 * (K, IST, NCC, N below 3, LNEW outside 7..6N-11, a curve of fewer than 3 nodes);
 * -2 all nodes collinear; -4 a swap failed (the node was added, the lists are
 * invalid); -5 the point cannot be located (not finite, IST not triangulated, or
 * corrupt lists); L > 0 (XK, YK) is node L. Nothing changes on -1, -2, -5 or L. */
QUANTREL_API void ADDNOD(const int32_t* k, const float* xk, const float* yk, const float* wk, const int32_t* ist,
                         const int32_t* ncc, int32_t* lcc, int32_t* n, float* x, float* y, float* w, int32_t* list,
                         int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier);
QUANTREL_API void ADDNOD8(const int32_t* k, const double* xk, const double* yk, const double* wk, const int32_t* ist,
                          const int32_t* ncc, int32_t* lcc, int32_t* n, double* x, double* y, double* w,
                          int32_t* list, int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier);
/* Makes every arc of NCC constraint curves an arc of the triangulation of nodes
 * 1..N (LIST, LPTR of 6N-12 entries and LEND as TRMESH / TRMESH8 left them;
 * arcs are swapped in place, no entry is added). Curve J is the closed polygon
 * through nodes LCC(J) to LCC(J+1)-1 (the last curve ends at N) and back; the
 * nodes before LCC(1) are free. The region left of a curve is its constraint
 * region: inside a counterclockwise curve, outside a clockwise one. The new arcs
 * are made locally Delaunay (constrained Delaunay). IER, positive codes: 0; 1 an
 * invalid argument (NCC < 0, N too large, NCC = 0 with N <= 3, LCC(1) < 1, a
 * curve of fewer than 3 nodes: nothing changed) or an invalid list pointer;
 * 2 more arcs cross one constraint arc than N, or no work space; 3 a constraint
 * arc could not be forced (invalid triangulation, collinear nodes on the hull,
 * a node on the arc) or the optimisation failed, with a message on standard
 * output; 4 a constraint arc is missing (two constraint arcs cross); 5 a
 * constraint region contains a node. On 2 to 5 the swaps made stay: the lists
 * still describe a triangulation, some constraint arcs missing. NCC = 0 with
 * N >= 4 does nothing and gives 0. ADDCST works in single precision with the
 * swap tolerance of the last TRMESH, ADDCST8 in double with that of TRMESH8. */
QUANTREL_API void ADDCST(const int32_t* ncc, const int32_t* lcc, const int32_t* n, const float* x, const float* y,
                         int32_t* list, int32_t* lptr, int32_t* lend, int32_t* ier);
QUANTREL_API void ADDCST8(const int32_t* ncc, const int32_t* lcc, const int32_t* n, const double* x,
                          const double* y, int32_t* list, int32_t* lptr, int32_t* lend, int32_t* ier);
/* Sets the process-wide state of both triangulation families back to its state
 * at load: swap tolerances 0 and the random-start seeds 1, 2, 3. It exists for
 * tests and for hosts that want repeatable runs (the random restarts of the
 * point location otherwise depend on the calls made before). */
QUANTREL_API void RESET_TRIANGULATION_STATE(void);
/* The triangles of the adjacency lists of nodes 1..N, NROW values each in
 * LTRI (NROW x (2N-5) entries): rows 1-3 the vertices counterclockwise, the
 * smallest first; with NROW 6 or 9 rows 4-6 the triangle across the side
 * opposite vertex 1, 2, 3 (0 on the boundary); with NROW 9 rows 7-9 that side's
 * arc number (arcs numbered from 1 as met). Triangles are ordered by their first
 * vertex; with NCC constraint curves (curve J from node LCC(J) to LCC(J+1)-1, the
 * last to N) the triangles inside each curve's region (to its left) follow all
 * others, curve J's first at column LCT(J). IER 0; 1 NCC < 0, NROW not 3, 6 or
 * 9, N < 3, a curve of fewer than 3 nodes or LCC(1) < 1; 2 invalid lists (a node
 * is another's neighbour but not the reverse, an index out of range, a list that
 * does not close). NT = 0 on either. */
QUANTREL_API void TRLIST(const int32_t* ncc, const int32_t* lcc, const int32_t* n, const int32_t* list,
                         const int32_t* lptr, const int32_t* lend, const int32_t* nrow, int32_t* nt, int32_t* ltri,
                         int32_t* lct, int32_t* ier);
/* Barycentric coordinates B(1..3) of (XP, YP) in the triangle (X1, Y1), (X2, Y2),
 * (X3, Y3). IER 0; 1 the vertices are collinear (B unchanged). */
QUANTREL_API void COORDS(const float* xp, const float* yp, const float* x1, const float* x2, const float* x3,
                         const float* y1, const float* y2, const float* y3, float* b, int32_t* ier);
QUANTREL_API void COORDS8(const double* xp, const double* yp, const double* x1, const double* x2, const double* x3,
                          const double* y1, const double* y2, const double* y3, double* b, int32_t* ier);
/* Piecewise-linear value PZ at (PX, PY) of the values Z at the nodes of the
 * triangulation (LIST, LPTR with 6N-12 entries), the location walk starting at
 * node IST, which receives a vertex of the triangle found. Outside the hull PZ
 * is the value at the nearest point of the boundary. INTTRI also returns the
 * triangle's vertices I1, I2, I3 counterclockwise, or the rightmost and leftmost
 * hull nodes visible from the point with I3 = 0 (not written on IER -1). IER 0
 * inside; 1 outside (PZ extrapolated); -1 N < 3 or IST outside 1..N; -2 the
 * nodes are collinear or the triangle has no area; -5 the point cannot be
 * located (not finite, IST not triangulated, corrupt lists). PZ = 0 when IER < 0.
 * INTRC0, INTTRI: single precision; INTRC08, INTTRI8: double precision. */
QUANTREL_API void INTRC0(const int32_t* n, const float* px, const float* py, const float* x, const float* y,
                         const float* z, const int32_t* list, const int32_t* lptr, const int32_t* lend, int32_t* ist,
                         float* pz, int32_t* ier);
QUANTREL_API void INTRC08(const int32_t* n, const double* px, const double* py, const double* x, const double* y,
                          const double* z, const int32_t* list, const int32_t* lptr, const int32_t* lend,
                          int32_t* ist, double* pz, int32_t* ier);
QUANTREL_API void INTTRI(const int32_t* n, const float* px, const float* py, const float* x, const float* y,
                         const float* z, const int32_t* list, const int32_t* lptr, const int32_t* lend, int32_t* ist,
                         int32_t* i1, int32_t* i2, int32_t* i3, float* pz, int32_t* ier);
QUANTREL_API void INTTRI8(const int32_t* n, const double* px, const double* py, const double* x, const double* y,
                          const double* z, const int32_t* list, const int32_t* lptr, const int32_t* lend,
                          int32_t* ist, int32_t* i1, int32_t* i2, int32_t* i3, double* pz, int32_t* ier);
/* IND = the permutation that sorts A(1..N) ascending; then A is permuted by it
 * when IFLAG >= 1, B as well when IFLAG >= 2, C as well when IFLAG >= 3 (B and C
 * are not read otherwise). Nothing for N < 1. REORDR sorts 4-byte reals by
 * Singleton's quicksort (small runs by straight insertion), REORDR8 8-byte reals
 * by a middle-pivot quicksort; equal keys end in the order each sort gives. */
QUANTREL_API void REORDR(const int32_t* n, const int32_t* iflag, float* a, float* b, float* c, int32_t* ind);
QUANTREL_API void REORDR8(const int32_t* n, const int32_t* iflag, double* a, double* b, double* c, int32_t* ind);
/* Triangulation of NY rows of NX nodes (node K = (J-1) NX + I; rows run
 * downwards, so every cell K, K+NX, K+NX+1, K+1 is a convex counterclockwise
 * quadrilateral) into LIST, LPTR (6N-12 entries), LEND (N), LNEW. W is not
 * read. NIT in: the passes allowed; 0: each cell split from K+1 to K+NX,
 * untested; 1: the cells tested and split by the swap test, the boundary made
 * convex; more: passes of swap tests follow until one swaps nothing. NIT out:
 * the passes made. IER 0; -1 NX < 2, NY < 2, NIT < 0 or more than 357913941
 * nodes; K > 0 the cell with upper-left node K is not strictly convex
 * counterclockwise (lists partly written, NIT 0); -2 the last pass still
 * swapped (the lists are valid). TRMSHR: single precision; TRMSHR8: double. */
QUANTREL_API void TRMSHR(const int32_t* nx, const int32_t* ny, const float* x, const float* y, const float* w,
                         int32_t* nit, int32_t* list, int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier);
QUANTREL_API void TRMSHR8(const int32_t* nx, const int32_t* ny, const double* x, const double* y, const double* w,
                          int32_t* nit, int32_t* list, int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier);
/* Grids the points of the point file DATAFILE (records of X, Y - 8-byte reals
 * when XYTYPE is 1, else 4-byte - and NCHAN 4-byte channels) into NX x NY nodes
 * at X0 + (i-1) DX, Y0 + (j-1) DY: points whose channel ZCHAN is not DUMMY,
 * inside the extent of the nodes (borders included), with a value the
 * TRANSFORM (2 ln, 3 signed ln) accepts, are sorted by value, a point at the
 * place of an earlier one dropped, triangulated and interpolated linearly;
 * nodes outside the data hull, or (RADIUS > 0) with no vertex of their triangle
 * nearer than RADIUS, are blank. The grid is written by GEOOUT (storage sense
 * KX, back-transformed, blank nodes -1e32) under OUTFILE (the text before a NUL
 * at position 2 or later, else "outfile.grd" when shorter than 2 characters);
 * ZMIN, ZMAX its range. "trngl.log" in the current folder records the run.
 * IER 0; -1 fewer than 3 usable points, an unreadable point file, ZCHAN not in
 * 1..NCHAN, NX or NY below 1, no triangulation (all points on a line), no
 * memory, or a grid that cannot be written. TRIANGULATE takes X0, Y0, DX, DY as
 * 4-byte reals and always reads 4-byte coordinates. */
QUANTREL_API void TRIANGULATE8(const char* outfile, int32_t outfile_length, const double* x0, const double* y0,
                               const double* dx, const double* dy, const int32_t* nx, const int32_t* ny,
                               const float* radius, const char* datafile, int32_t datafile_length,
                               const int32_t* zchan, const float* dummy, const int32_t* nchan,
                               const int32_t* xytype, const int32_t* transform, const int32_t* kx, float* zmin,
                               float* zmax, int32_t* ier);
QUANTREL_API void TRIANGULATE(const char* outfile, int32_t outfile_length, const float* x0, const float* y0,
                              const float* dx, const float* dy, const int32_t* nx, const int32_t* ny,
                              const float* radius, const char* datafile, int32_t datafile_length,
                              const int32_t* zchan, const float* dummy, const int32_t* nchan,
                              const int32_t* transform, const int32_t* kx, float* zmin, float* zmax, int32_t* ier);

/* Multigrid B-spline gridding of channel ZCHAN of the point file DATAFILE
 * (records of X, Y as 8-byte reals when XYTYPE is 1, else 4-byte, then NCHAN
 * 4-byte channels) onto the NX x NY lattice from X0, Y0 at cells DX, DY, or,
 * with |ANGLE| of 0.1 degree or more, onto a lattice rotated by ANGLE about
 * X0, Y0 resampled to that one. TRANSFORM 2 fits ln z, 3 the signed logarithm;
 * the output undoes it. Nodes farther than RADIUS from data (in whole cells)
 * are blank (-1e32). The grid OUTFILE has ONX x ONY nodes at cells ODX, ODY
 * (not above 0 or above DX, DY: DX, DY, written back) and storage sense KX;
 * ZMIN, ZMAX its range. MISFIT (not above 0: 0.1), MAXIT sweeps per level
 * (below 1: 25), FACTOR over-relaxation (not above 0: 1.5) and WEIGHT
 * smoothing (not above 0: 1) are written back. IER 0; -1000 rotated data
 * without extent; -1001 to -1005 memory for the lattice arrays, -1002 also for
 * the output; -1010 fewer than 3 usable points; -1011 the data scratch file
 * failed; -1020 a lattice under 2 x 2 nodes, a cell size not above 0 or an
 * argument missing; else the status of the grid writer (GEOOUT, or GEOROTD
 * when rotated). SPLN2G takes the reals in single precision, X and Y of the
 * points as 4-byte reals, and does not write ODX, ODY back. */
QUANTREL_API void SPLN2G8(const char* outfile, int32_t outfile_length, const double* x0, const double* y0,
                          const double* dx, const double* dy, const int32_t* nx, const int32_t* ny,
                          const float* radius, const char* datafile, int32_t datafile_length, const int32_t* zchan,
                          const float* dummy, const int32_t* nchan, const int32_t* xytype, const int32_t* transform,
                          const int32_t* kx, float* zmin, float* zmax, const float* angle, double* odx, double* ody,
                          int32_t* onx, int32_t* ony, float* misfit, int32_t* maxit, float* factor, float* weight,
                          int32_t* ier);
QUANTREL_API void SPLN2G(const char* outfile, int32_t outfile_length, const float* x0, const float* y0,
                         const float* dx, const float* dy, const int32_t* nx, const int32_t* ny, const float* radius,
                         const char* datafile, int32_t datafile_length, const int32_t* zchan, const float* dummy,
                         const int32_t* nchan, const int32_t* transform, const int32_t* kx, float* zmin, float* zmax,
                         const float* angle, const float* odx, const float* ody, int32_t* onx, int32_t* ony,
                         float* misfit, int32_t* maxit, float* factor, float* weight, int32_t* ier);

/* Minimum-curvature gridding of channel ZCHAN (of NCHAN) of the point file
 * INFILE (records X, Y as 8-byte reals when XYPREC is 1, else 4-byte, then
 * NCHAN 4-byte reals; a value equal to DUMMY is skipped) onto NX x NY nodes at
 * X0 + (i - 1) DX, Y0 + (j - 1) DY, written as the working grid OUTFILE
 * ("outfile.grd" for a name under 2 characters) with storage sense KX. VMODE 2
 * grids natural logarithms (values not above 0 skipped), 3 sign-preserving
 * logarithms; the output is transformed back. Nodes farther than SEARCH (data
 * units) from the data are blank (-1e32); SEARCH 0 blanks nothing. ROTATION
 * (degrees) rotates the lattice the equations are solved on; the result is
 * resampled onto the output lattice. STATUS in: an iteration limit when 32 or
 * more (else 512); out: 0, -5 NX, -6 NY, -7 DX, -8 DY, -9 ZCHAN/NCHAN, -1000
 * no input name or no data extent, -1001..-1006 the lattice cannot be planned
 * or its arrays had, -1002 also no point accepted, -1003 a stage's arrays
 * cannot be had, -1005/-1006 coarse lattice short, -1007 the blanking's work
 * storage cannot be had, -1008 a scratch file failed, -1009 INFILE cannot be
 * opened, -1010 no value on the lattice, or GEOOUT's / GEOROTD's status.
 * "minc_pars.dat" in the current folder, when present, overrides X0, Y0, DX,
 * DY, NX, NY and SEARCH (written back). A log goes to the current folder
 * ("<output base>_minc.log" or "minc.log"). ZMIN, ZMAX: the range written.
 * MINC: X0, Y0, DX, DY as 4-byte reals (not written back), X and Y 4-byte. */
QUANTREL_API void MINC8(const char* outfile, int32_t outfile_length, double* x0, double* y0, double* dx, double* dy,
                        int32_t* nx, int32_t* ny, float* search, const char* infile, int32_t infile_length,
                        const int32_t* zchan, const float* dummy, const int32_t* nchan, const int32_t* xyprec,
                        const int32_t* vmode, const int32_t* kx, float* zmin, float* zmax, const float* rotation,
                        int32_t* status);
QUANTREL_API void MINC(const char* outfile, int32_t outfile_length, const float* x0, const float* y0,
                       const float* dx, const float* dy, int32_t* nx, int32_t* ny, float* search, const char* infile,
                       int32_t infile_length, const int32_t* zchan, const float* dummy, const int32_t* nchan,
                       const int32_t* vmode, const int32_t* kx, float* zmin, float* zmax, const float* rotation,
                       int32_t* status);
/* Puts the minimum-curvature engine's process-wide run state back to its
 * initial values (closing any scratch file left open). It exists for tests and
 * for hosts that want every run to start from the same state. */
QUANTREL_API void RESET_MINC_STATE(void);

/* ---- interpolation: splines, cells, trapezoids, grid values ---- */

/* RINTERV: INTERV over the non-increasing table XT(1..LXT), from a remembered
 * interval of its own: LEFT = 1, MFLAG = -1 when X >= XT(1); LEFT = LXT,
 * MFLAG = 1 when X < XT(LXT); else MFLAG = 0 and XT(LEFT) > X >= XT(LEFT+1).
 * LXT below 1 leaves LEFT and MFLAG unchanged. */
QUANTREL_API void RINTERV(const double* xt, const int32_t* lxt, const double* x, int32_t* left, int32_t* mflag);
/* The integral from A to B of the spline CUBSPL fitted, its first and last
 * pieces extended beyond TAU(1) and TAU(N); A > B gives minus the integral from
 * B to A; N below 2 gives 0. The interval search is shared with CUBVAL. */
QUANTREL_API double CUBINT(const int32_t* n, const double* tau, const double* c, const double* a, const double* b);
/* The moment integral from A to B: of (x - TAU(i)) times the spline, i the piece
 * that holds x; otherwise as CUBINT. Note the argument order (TAU, C, N). */
QUANTREL_API double CUBINT2(const double* tau, const double* c, const int32_t* n, const double* a, const double* b);

/* Quadratic interpolation of the grid GRID (IHDR(8) values per row, IHDR(9)
 * rows from the south; lattice RHDR(1..6)) through the 3 x 3 nodes around each
 * point (X(k), Y(k)), k = 1..|N|, with linear forms near missing nodes (below
 * -1e30); a negative N interpolates base-10 logarithms (0 or less as -8).
 * Z(k) = -1e32 outside the node extent widened by half a spacing, next to a
 * missing node, or where no form applies. STATUS 0, or -1 when IHDR(8) or
 * IHDR(9) is below 1 (nothing done). GEOVALS: RHDR in single precision. */
QUANTREL_API void GEOVAL(const float* grid, const int32_t* iheader, const double* rheader, const int32_t* n,
                         const double* x, const double* y, float* z, int32_t* status);
QUANTREL_API void GEOVALS(const float* grid, const int32_t* iheader, const float* rheader, const int32_t* n,
                          const double* x, const double* y, float* z, int32_t* status);

/* Block-model value at (X, Y, Z) (Z an elevation) on a rectilinear mesh of
 * NX x NY x NZ cells: boundaries XB(NX+1), YB(NY+1) increasing and ZB(NZ+1)
 * decreasing from the top; centres XC, YC, ZC; values V(NX, NY, NZ), x fastest,
 * layer 1 on top, missing below -1e30; PX1..PZ2 padding cells (low x, high x,
 * low y, high y, top, bottom) around the core. CORE 1 or more serves only
 * points of the core. MODE 0 the containing cell's value, 1 interpolated,
 * other values interpolated on transformed values. VALUE -1e32 where nothing
 * can be given. Argument 16 is not read.
 * BICUBIC_CELL_INTERPOLATION: Catmull-Rom through the 4 x 4 x 4 cell centres
 * (transform asinh), within 0.001 of the mesh; IX, IY, IZ the containing cell; a
 * missing containing cell gives its own stored value.
 * BILINEAR_CELL_INTERPOLATION: linear between the 8 surrounding centres
 * (transform log10, 0 or less as -8), missing corners bridged by the mean
 * gradient of the complete edges from the base corner (-1e32 without it);
 * points on XB(NX+1), YB(NY+1), ZB(1) or beyond and missing cells are not
 * served; IX, IY, IZ the lower centres.
 * BICUBIC_CELL_INTERPOLATION_OLD: the single-precision cubic on ln (0 or less
 * as -8), located on the centres. A single cell along an axis gives that
 * cell's value along it. */
QUANTREL_API void BICUBIC_CELL_INTERPOLATION(const int32_t* mode, const int32_t* core, const double* x,
                                             const double* y, const double* z, const int32_t* nx, const int32_t* ny,
                                             const int32_t* nz, const double* xb, const double* yb, const double* zb,
                                             const double* xc, const double* yc, const double* zc, const float* v,
                                             const void* unused, const int32_t* px1, const int32_t* px2,
                                             const int32_t* py1, const int32_t* py2, const int32_t* pz1,
                                             const int32_t* pz2, int32_t* ix, int32_t* iy, int32_t* iz, float* value);
QUANTREL_API void BILINEAR_CELL_INTERPOLATION(const int32_t* mode, const int32_t* core, const double* x,
                                              const double* y, const double* z, const int32_t* nx, const int32_t* ny,
                                              const int32_t* nz, const double* xb, const double* yb, const double* zb,
                                              const double* xc, const double* yc, const double* zc, const float* v,
                                              const void* unused, const int32_t* px1, const int32_t* px2,
                                              const int32_t* py1, const int32_t* py2, const int32_t* pz1,
                                              const int32_t* pz2, int32_t* ix, int32_t* iy, int32_t* iz,
                                              float* value);
QUANTREL_API void BICUBIC_CELL_INTERPOLATION_OLD(const int32_t* mode, const int32_t* core, const double* x,
                                                 const double* y, const double* z, const int32_t* nx,
                                                 const int32_t* ny, const int32_t* nz, const double* xb,
                                                 const double* yb, const double* zb, const double* xc,
                                                 const double* yc, const double* zc, const float* v,
                                                 const void* unused, const int32_t* px1, const int32_t* px2,
                                                 const int32_t* py1, const int32_t* py2, const int32_t* pz1,
                                                 const int32_t* pz2, int32_t* ix, int32_t* iy, int32_t* iz,
                                                 float* value);

/* Cline's spline under tension through (X(i), C(1,i)), i = 1..N, X strictly
 * increasing; C is 3 x N: C(2,i) receives the fitted curve's second-derivative
 * terms, C(3,1) the scaled tension |SIGMA| (N-1) / (X(N) - X(1)) for TCUBVAL,
 * the rest of row 3 working values. ISLPSW: 0 both end slopes SLP1, SLPN
 * given, 1 only SLP1, 2 only SLPN, 3 neither (missing slopes estimated). SIGMA
 * 0 gives the cubic spline, large values approach the polyline. IERR 0; 1 N
 * below 2; 2 X not strictly increasing (C then partly written). */
QUANTREL_API void TCUBSPL(const int32_t* n, const double* x, double* c, const double* slp1, const double* slpn,
                          const int32_t* islpsw, const double* sigma, int32_t* ierr);
/* The curve TCUBSPL fitted, at T; beyond X(1) and X(N) the end intervals'
 * formulas are extended. The interval search starts from the one found last. */
QUANTREL_API double TCUBVAL(const int32_t* n, const double* x, const double* c, const double* t);

/* Trapezoid meshes: NX x NY quadrilateral cells on the nodes NODES(NX+1, NY+1, 2)
 * (plane 1 x, plane 2 y); cell (J, I) has corners (J, I), (J+1, I), (J, I+1),
 * (J+1, I+1). TABLE(NX+1, NY+1, 6) holds per segment of the row lines (planes
 * 1, 3, 5) and column lines (planes 2, 4, 6) the line a x + b y + c, the signed
 * distance, positive right of the segment's direction.
 * CNVTRAPEZOID builds TABLE and TOL (10 times the first power of ten lost when
 * added to the largest corner coordinate, 1000 at most); a segment of length 0
 * keeps its entries. INTRAPEZOID: -1 when (X, Y) lies in cell (J, I) or within
 * TOL of it, else 0 (XS, YS, NODES, SINA, COSA not read). FINDTRAPEZOID: the cell
 * that holds (X, Y) in J, I (-1, -1 for none), trying the cell given first,
 * then the candidates the bounds tables XS(NX+1, 4), YS(NY+1, 4) (columns 3, 4:
 * range of the rotated abscissa u of each column line / ordinate w of each row
 * line, u = (X - X(1,1)) COSA - (Y - Y(1,1)) SINA, w = (X - X(1,1)) SINA +
 * (Y - Y(1,1)) COSA) allow, column by column; builds the tables when TOL <= 0
 * or TABLE(1,1,1) and TABLE(1,1,3) are both 0. */
QUANTREL_API void CNVTRAPEZOID(const int32_t* nx, const int32_t* ny, const double* nodes, double* table,
                               double* tol);
QUANTREL_API int32_t INTRAPEZOID(const double* x, const double* y, const int32_t* j, const int32_t* i,
                                 const int32_t* nx, const int32_t* ny, const double* xs, const double* ys,
                                 const double* nodes, const double* table, const double* sina, const double* cosa,
                                 const double* tol);
QUANTREL_API void FINDTRAPEZOID(const double* x, const double* y, int32_t* j, int32_t* i, const int32_t* nx,
                                const int32_t* ny, const double* xs, const double* ys, const double* nodes,
                                double* table, const double* sina, const double* cosa, double* tol);

/* Samples a block model (the mesh of BICUBIC_CELL_INTERPOLATION, topography T
 * on the mesh nodes, optionally carried by a trapezoid mesh when TRAP = 1)
 * along the plane MODE names into GRID(NE, NV) (rows from the south): -1 the
 * topography; 0 / 1 vertical sections at column IX / row IY; 2 plan at layer
 * IZ; 3 plan LEVEL below the topography; 4 rotated section (ORIGIN, ORIENT
 * elements 3..6, LEVEL the offset); 10-14 the same in the flattened model
 * (OFFSET), 20-24 in the stretched model (BASE, SPAN). Output node (i, j) lies
 * at XMIN + (i - 0.5) DX, YMAX - (j - 0.5) DY. SMOOTH 1 bilinear topography;
 * CUBIC 1 BICUBIC_CELL_INTERPOLATION, else BILINEAR_CELL_INTERPOLATION with
 * MODE = VMODE (SMOOTH and CUBIC below 1: the cell values). Nodes without a
 * value hold -1e32; ZMIN, ZMAX the range. NAME not blank: written by GEOOUT
 * (storage sense 1, origin XMIN + DX/2, YMIN + DY/2). STATUS: -1 refused (a
 * fixed IX, IY, IZ outside the mesh; a MODE the table lacks; TRAP = 1 with MODE
 * 0, 10, 20, 4, 14, 24; nothing written), else GEOOUT's status (0 without NAME).
 * Arguments 4, 15, 35, 36 and 38 are not read. MOD2GRDS: arguments 3-8 single. */
QUANTREL_API void MOD2GRD(const int32_t* ne, const int32_t* nv, const double* xmin, const double* xmax,
                          const double* dx, const double* ymin, const double* ymax, const double* dy,
                          const int32_t* nx, const int32_t* ny, const int32_t* nz, const double* xb, const double* yb,
                          const double* zb, const void* unused15, const double* xc, const double* yc,
                          const double* zc, const float* v, const float* t, const int32_t* mode,
                          const int32_t* smooth, const int32_t* vmode, const int32_t* cubic, int32_t* ix,
                          int32_t* iy, int32_t* iz, const int32_t* px1, const int32_t* px2, const int32_t* py1,
                          const int32_t* py2, const int32_t* pz1, const int32_t* pz2, const float* offset,
                          const void* unused35, const void* unused36, const float* level, const void* unused38,
                          const float* base, const float* span, const int32_t* trap, const double* xs,
                          const double* ys, const double* nodes, double* table, const double* sina,
                          const double* cosa, double* tol, const double* origin, const double* orient, float* zmin,
                          float* zmax, float* grid, const char* name, int32_t name_length, int32_t* status);
QUANTREL_API void MOD2GRDS(const int32_t* ne, const int32_t* nv, const float* xmin, const float* xmax,
                           const float* dx, const float* ymin, const float* ymax, const float* dy, const int32_t* nx,
                           const int32_t* ny, const int32_t* nz, const double* xb, const double* yb, const double* zb,
                           const void* unused15, const double* xc, const double* yc, const double* zc, const float* v,
                           const float* t, const int32_t* mode, const int32_t* smooth, const int32_t* vmode,
                           const int32_t* cubic, int32_t* ix, int32_t* iy, int32_t* iz, const int32_t* px1,
                           const int32_t* px2, const int32_t* py1, const int32_t* py2, const int32_t* pz1,
                           const int32_t* pz2, const float* offset, const void* unused35, const void* unused36,
                           const float* level, const void* unused38, const float* base, const float* span,
                           const int32_t* trap, const double* xs, const double* ys, const double* nodes,
                           double* table, const double* sina, const double* cosa, double* tol, const double* origin,
                           const double* orient, float* zmin, float* zmax, float* grid, const char* name,
                           int32_t name_length, int32_t* status);

/* Grid values at N points (X(k), Y(k)) by Catmull-Rom cubics over the 4 x 4
 * nodes around the node at or below-left of each point, GRID holding rows of
 * IHDR(8) values (storage sense IHDR(6) = -2: the northern row first, row
 * NROW-1-j from the start); neighbours outside columns 0..NCOL-1 and rows
 * 0..NROW-1 count as missing and are replaced from the inner nodes. Z(k) =
 * -1e32 outside the node extent widened by half a spacing or at a missing
 * node; a point within 0.001 (|fx| + |fy|) of its node takes the node. STATUS
 * -1 when IHDR(8) or IHDR(9) is below 1, else left as the caller set it.
 * ...S: RHDR, X, Y in single precision. ...D: the array's own dimensions, the
 * fractions and weights in double precision. */
QUANTREL_API void BICUBIC_GRID_INTERPOLATION(const float* grid, const int32_t* iheader, const double* rheader,
                                             const int32_t* ncol, const int32_t* nrow, const int32_t* n,
                                             const double* x, const double* y, float* z, int32_t* status);
QUANTREL_API void BICUBIC_GRID_INTERPOLATIONS(const float* grid, const int32_t* iheader, const float* rheader,
                                              const int32_t* ncol, const int32_t* nrow, const int32_t* n,
                                              const float* x, const float* y, float* z, int32_t* status);
QUANTREL_API void BICUBIC_GRID_INTERPOLATIOND(const float* grid, const int32_t* iheader, const double* rheader,
                                              const int32_t* n, const double* x, const double* y, float* z,
                                              int32_t* status);
/* The same on the working grid's lattice (IHDR(14), IHDR(15), RHDR(17..22)),
 * from the array GRID (NCOL values per row, NROW rows) when SOURCE is not 0,
 * else from the working-grid file NAME (element 513 + 4 (row NXw + col)). A
 * blank NAME (or one beginning with a NUL) gives STATUS -1 whatever SOURCE is;
 * a file that cannot be opened STATUS -2 (never created), a file too short for
 * the lattice -3 (Z -1e32); otherwise STATUS is left as the caller set it.
 * ...S: RHDR, X, Y in single precision. */
QUANTREL_API void BICUBIC_GEO_INTERPOLATION(const int32_t* source, const char* name, int32_t name_length,
                                            const int32_t* iheader, const double* rheader, const int32_t* ncol,
                                            const int32_t* nrow, const float* grid, const int32_t* n,
                                            const double* x, const double* y, float* z, int32_t* status);
QUANTREL_API void BICUBIC_GEO_INTERPOLATIONS(const int32_t* source, const char* name, int32_t name_length,
                                             const int32_t* iheader, const float* rheader, const int32_t* ncol,
                                             const int32_t* nrow, const float* grid, const int32_t* n, const float* x,
                                             const float* y, float* z, int32_t* status);

/* (C1, C2, C3) = (A1, A2, A3) x (B1, B2, B3) and LEN its length. */
QUANTREL_API void VECCROSS(const double* a1, const double* a2, const double* a3, const double* b1, const double* b2,
                           const double* b3, double* c1, double* c2, double* c3, double* len);

/* ---- end of interpolation block ---- */

/* ---- polygons, outlines and contours ---- */

/* Polygon edge table. N in: the vertex count of X, Y (its sign a flag carried
 * through); out: the stored edge count K with the entry sign, or 0 when the
 * polygon gave 2 edges or fewer. TABLE holds 5 (|N| + 1) reals: per edge A, B,
 * C (A x + B y + C = 0, (A, B) the unit normal to the right), LO, HI (the y
 * range, or the x range of a flat edge, |A| <= TOL, stored as A = 0, B = 1),
 * then XMIN, XMAX, YMIN, YMAX. Zero-length edges are skipped. */
QUANTREL_API void CNVPOL(int32_t* n, double* table, const float* x, const float* y, const float* tol);
QUANTREL_API void CNVPOL8(int32_t* n, double* table, const double* x, const double* y, const float* tol);
QUANTREL_API void CNVPOLD(int32_t* n, double* table, const double* x, const double* y, const double* tol);
/* Logical (-1 true, 0 false): the point lies inside the polygon of the table
 * (non-zero winding rule; within TOL of the outline counts as inside); a
 * negative N inverts the answer. */
QUANTREL_API int32_t INPOLY(const float* x, const float* y, const int32_t* n, const double* table,
                            const float* tol);
QUANTREL_API int32_t INPOLY8(const double* x, const double* y, const int32_t* n, const double* table,
                             const float* tol);
/* Logical: the point lies on the outline within TOL (sign of N not used). */
QUANTREL_API int32_t ONPOLY(const float* x, const float* y, const int32_t* n, const double* table,
                            const float* tol);
QUANTREL_API int32_t ONPOLY8(const double* x, const double* y, const int32_t* n, const double* table,
                             const float* tol);
/* Distance of the point from the outline. */
QUANTREL_API float DSTPOLY(const int32_t* n, const double* table, const float* x, const float* y);
QUANTREL_API double DSTPOLY8(const int32_t* n, const double* table, const double* x, const double* y);
/* The pieces of the segment (X1, Y1)-(X2, Y2) inside the polygon: NOUT points in
 * XOUT, YOUT (room for |N| + 2), consecutive pairs ordered from (X1, Y1). */
QUANTREL_API void POLLIN(const int32_t* n, const double* table, const float* tol, const float* x1,
                         const float* y1, const float* x2, const float* y2, int32_t* nout, float* xout,
                         float* yout);
QUANTREL_API void POLLIN8(const int32_t* n, const double* table, const float* tol, const double* x1,
                          const double* y1, const double* x2, const double* y2, int32_t* nout, double* xout,
                          double* yout);
/* Logical: I >= 0. */
QUANTREL_API int32_t LOGTST(const int32_t* i);

/* Contours the working grid NAME (IHDR, RHDR as GRDRDH filled them: storage
 * sense, columns, rows, node extent, spacings, dummy) at the NLEVELS levels
 * LEVELS into the contour file OUTNAME (header "QOR_V3.0  ", the grid's node
 * extent, per line a header with the level's 10-character label and its x, y,
 * steepness points as offsets from the x and y minimum, an end record). Every
 * level inside the grid's value range is contoured, in the order given. The
 * file is written under a temporary name and renamed when complete. Function
 * value: 0 done; -1 NAME blank; -2 the grid is missing or shorter than IHDR
 * says; -3 OUTNAME cannot be written; -4 no columns or rows; -5 no memory. On
 * failure no contour file is made or changed. CONTGRIDS takes RHDR in single
 * precision. */
QUANTREL_API int32_t CONTGRID(const char* name, int32_t name_length, const int32_t* ihdr, const double* rhdr,
                              const char* outname, int32_t outname_length, const int32_t* nlevels,
                              const float* levels);
QUANTREL_API int32_t CONTGRIDS(const char* name, int32_t name_length, const int32_t* ihdr, const float* rhdr,
                               const char* outname, int32_t outname_length, const int32_t* nlevels,
                               const float* levels);

/* Outline of the area within DIST of the points of the binary file DATANAME
 * (records X, Y as 8-byte reals, then NV 4-byte reals; a record whose value
 * ICOL equals DUMMY is skipped) on the lattice of NX x NY nodes at X0, Y0 with
 * spacings DX, DY (coarsened until DIST is at most 50 cells), written as
 * closed POLYLINEs to the ASCII DXF file DXFNAME (made only when an outline is
 * found). IFLAG is accepted and not used. NPOLY: outlines written (set only
 * when tracing ran). IERR 0; -1 fewer than 4 points on the lattice or no
 * memory; -3 the DXF cannot be written; -4 a spacing not above 0 or no node. */
QUANTREL_API void GENERATE_GRID_BOUNDARY_FROM_DATA(const char* dxfname, int32_t dxfname_length, const double* x0,
                                                   const double* y0, const double* dx, const double* dy,
                                                   const int32_t* nx, const int32_t* ny, const float* dist,
                                                   const char* dataname, int32_t dataname_length,
                                                   const int32_t* icol, const float* dummy, const int32_t* nv,
                                                   const int32_t* iflag, int32_t* npoly, int32_t* ierr);
/* Outlines of the valid nodes of the grid GRIDNAME as closed, thinned
 * POLYLINEs in the ASCII DXF file DXFNAME, clockwise; HOLES 1 also traces the
 * boundaries of holes and islands inside an outline. NPOLY: outlines written.
 * IERR 0; GRDRDH's negative status; -1 fewer than 4 valid nodes or no memory;
 * -2 the rows cannot be read (short file, not 4-byte reals); -3 the DXF cannot
 * be written; -4 no usable lattice. */
QUANTREL_API void GENERATE_GRID_BOUNDARY_FROM_GRID(const char* gridname, int32_t gridname_length, const char* dxfname,
                                                   int32_t dxfname_length, const int32_t* holes, int32_t* npoly,
                                                   int32_t* ierr);

/* Copies the built-in stroke font (95 glyphs, space to tilde, 5052 bytes of
 * step codes and zero fill) into BUF, which holds at least 5052 bytes. */
QUANTREL_API void FONTDEF(unsigned char* buf);

/* ---- grid processing: stitching, extension, filling, padding, levels, detrending ---- */

/* Values of a working grid at the points (X(k), Y(k)), k = 1..|N|, from the
 * 3 x 3 nodes around each point's nearest node: the quadratic through them when
 * all nine are valid, else the first linear, bilinear or planar rule whose nodes
 * are valid. MODE 0 reads the working-grid file NAME (positions by
 * GRID_ELEMENT_POSITION from IHEADER); any other MODE takes GRID (NY rows of NX
 * values, the northern row first when IHEADER(6) is -2). IHEADER(14), (15) give
 * NX, NY; RHEADER(17..22) the extent and spacings. A negative N interpolates in
 * log10 and returns powers of ten. A point outside the grid widened by half a
 * spacing, on a dummy nearest node, or served by no rule gets -1e32. STATUS 0;
 * -1 a blank NAME in mode 0 (VALUES untouched) or format code 4, 5 or 6
 * (VALUES -1e32); -2 mode 0 and NAME cannot be opened (VALUES -1e32).
 * GRDVALDS takes RHEADER in single precision; GRDVAL also X, Y and the offsets,
 * and tests NAME in every mode. */
QUANTREL_API void GRDVALD(const int32_t* mode, const char* name, int32_t name_length, const int32_t* iheader,
                          const double* rheader, const float* grid, const int32_t* n, const double* x,
                          const double* y, float* values, int32_t* status);
QUANTREL_API void GRDVALDS(const int32_t* mode, const char* name, int32_t name_length, const int32_t* iheader,
                           const float* rheader, const float* grid, const int32_t* n, const double* x,
                           const double* y, float* values, int32_t* status);
QUANTREL_API void GRDVAL(const int32_t* mode, const char* name, int32_t name_length, const int32_t* iheader,
                         const float* rheader, const float* grid, const int32_t* n, const float* x, const float* y,
                         float* values, int32_t* status);

/* Least-squares plane z = A + B x + C y of the working grid NAME, x = (column-1)
 * DX, y = (row-1) DY counted from the south for storage sense 1 and (NY-row+1) DY
 * for any other. OPTION 1 fits every valid node, 0 the two ends of every row
 * and column of the valid area (GRID_DETREND always 0). MEAN: the mean of the
 * valid values. A degenerate fit gives the mean of the fitted values with B = C
 * = 0. When OUTNAME is not blank it receives the grid less the plane (dummies
 * kept) and "<file name up to its first '.', less '_QRtmp'>_trend.grd" beside it
 * the plane at every node; both appear only when complete. STATUS 0; -1 no
 * valid node (MEAN 0) or none in the fit (MEAN, A = MEAN, B = C = 0), nothing
 * written; -999 NAME's header unreadable or NAME cannot be opened; -998 / -997
 * the detrended / trend grid cannot be made; -996 NAME holds fewer values than
 * its header says or is not of 4-byte reals; -995 an output could not be
 * written; or GEOCLONE's negative status. */
QUANTREL_API void GRID_DETREND_PLANE(const int32_t* option, const char* name, int32_t name_length,
                                     const char* outname, int32_t outname_length, float* mean, float* a, float* b,
                                     float* c, int32_t* status);
QUANTREL_API void GRID_DETREND(const char* name, int32_t name_length, const char* outname, int32_t outname_length,
                               float* mean, float* a, float* b, float* c, int32_t* status);
/* The earlier edge-node form: NAME's own header is copied to OUTNAME (the
 * detrended grid) and to "<OUTNAME's file name up to its first '.'>_detrend.grd"
 * (the plane at the valid nodes, dummies kept); a grid stored from the top is
 * written from the bottom with storage sense 1. The fit takes the two ends of
 * every row and the column ends between them, each node once. STATUS as
 * GRID_DETREND_PLANE's (-998 OUTNAME, -997 the plane grid cannot be made). */
QUANTREL_API void GRID_DETREND_OLD(const char* name, int32_t name_length, const char* outname,
                                   int32_t outname_length, float* mean, float* a, float* b, float* c,
                                   int32_t* status);

/* Fills every dummy node of a working grid from a pyramid of level grids (each
 * level every other node of the one below, edges pushed outward, the top level
 * the mean of level 1; each dummy then takes the cubic-convolution value of the
 * level above). NAME (IHEADER, RHEADER as GRDRDH filled them) lies on a lattice
 * of NX x NY nodes at column offset IOFF and row offset JOFF. INMEM (bit 0):
 * the values come from GRID (NX x NY, the southern row first whatever the
 * storage sense), which receives the filled lattice too. The same grid stored
 * in either row sense is filled alike. OUTNAME not blank: the filled grid goes
 * there (made complete or not at all) with ZMIN, ZMAX in its header, NAME
 * unchanged; blank: NAME's rows are rewritten in place (it must hold NX x NY
 * values). Level grids that do not fit in memory live in the temporary folder
 * and are removed. NFILL: dummies replaced over all levels. IERR 0; -1 NX or NY
 * of 3 or less, offsets outside the lattice, a grid stored by columns, or no
 * valid node; -999 NAME cannot be opened; -998 OUTNAME cannot be made; -996 NAME shorter than its layout; -995 a write failed; -994 no
 * storage for a level. With fewer than two valid nodes on level 1 every dummy
 * takes level 1's mean (level 0's when level 1 has none). */
QUANTREL_API void GRDMIPMAP(const char* name, int32_t name_length, const int32_t* iheader, const double* rheader,
                            const int32_t* nx, const int32_t* ny, const int32_t* ioff, const int32_t* joff,
                            const int32_t* inmem, float* grid, const char* outname, int32_t outname_length,
                            float* zmin, float* zmax, int32_t* nfill, int32_t* ierr);

/* Copies the working grid open on the library handle INUNIT (NX x NY, EXTENT
 * = x min, x max, y min, y max, spacings DX, DY) onto a lattice of NXOUT x NYOUT
 * nodes in the new working grid OUTNAME (storage sense KX), the input IOFF
 * columns east of the lattice's west edge and JOFF rows north of its south edge
 * in either storage sense, and fills its dummy nodes whenever it holds any:
 * interior holes by weighted 5 x 5 means grown inward; with MODE non-zero every
 * other node too, grown outward a ring per sweep and blended toward FILL (a
 * FILL below -1e30 is replaced by, and returns, the mean of the valid input
 * values), until none is left or past LIMIT passes (0: no limit). ZMIN, ZMAX:
 * the range of the valid input values, stored with their mean in the header,
 * DUMMY as its median. NFILL grows by the nodes the averaging sweeps fill.
 * IERR 0; -1 no valid input value (ZMIN = ZMAX = 0, no output) or sizes and
 * offsets that do not fit; -996 the input cannot be read; -998 OUTNAME cannot be
 * made; -995 a write failed. OUTNAME appears only when complete. */
QUANTREL_API void GRDEXT(const int32_t* inunit, const int32_t* kx, const int32_t* nx, const int32_t* ny,
                         const double* extent, const double* dx, const double* dy, const float* dummy,
                         const int32_t* limit, const int32_t* nxout, const int32_t* nyout, const int32_t* ioff,
                         const int32_t* joff, const char* outname, int32_t outname_length, float* zmin, float* zmax,
                         float* fill, const int32_t* mode, int32_t* nfill, int32_t* ierr);

/* GRDEXT's earlier form: the same arguments, placement, header and statuses,
 * with its own fill. FILL always returns the mean of the valid input values;
 * NFILL restarts at 0 when the fill runs. Each sweep (rows forward, then
 * backward; columns left to right for two sweeps, then right to left for two)
 * fills in place every dummy node with a valid edge neighbour and a valid
 * diagonal neighbour by the plain mean of its valid eight neighbours, until a
 * sweep fills nothing or after max(NXOUT, NYOUT) sweeps for MODE < 0, else
 * LIMIT (0: max(NXOUT, NYOUT)). MODE 0 then sets back to dummy every node
 * outside the span of valid input nodes of its row or column (and every row
 * without one), taking each filled node so undone off NFILL. MODE < 0 first
 * sets every node more than LIMIT rows or columns beyond the valid input's
 * bounding box to FILL, and after the sweeps tapers the outer LIMIT rows and
 * columns to FILL with weights 0.5 (1 - cos((i - 1) pi / LIMIT)), so the edge
 * rows and columns hold FILL. */
QUANTREL_API void GRDEXT_V1(const int32_t* inunit, const int32_t* kx, const int32_t* nx, const int32_t* ny,
                            const double* extent, const double* dx, const double* dy, const float* dummy,
                            const int32_t* limit, const int32_t* nxout, const int32_t* nyout, const int32_t* ioff,
                            const int32_t* joff, const char* outname, int32_t outname_length, float* zmin,
                            float* zmax, float* fill, const int32_t* mode, int32_t* nfill, int32_t* ierr);

/* Fills the dummy nodes of the grid NAME into the new working grid OUTNAME on the
 * same lattice: METHOD 0 fills the interior holes only (GRDEXT, LIMIT passed
 * on), any other METHOD every dummy (GRDMIPMAP). ZMIN, ZMAX: the range of the
 * filled grid, also stored in OUTNAME's header. The ninth argument is not read.
 * NFILL: the nodes filled. IERR: GRDRDH's negative status when NAME's header
 * cannot be read, -999 NAME cannot be opened, else GRDEXT's or GRDMIPMAP's. */
QUANTREL_API void GRID_FILL(const char* name, int32_t name_length, const char* outname, int32_t outname_length,
                            const int32_t* method, const int32_t* limit, float* zmin, float* zmax,
                            const int32_t* unused, int32_t* nfill, int32_t* ierr);

/* Stitches the working grids GRID1 (IHDR1, RHDR1) and GRID2 (IHDR2, RHDR2)
 * along the seam (XSEAM, YSEAM)(1..NSEAM) onto the lattice XMIN..XMAX by DX
 * (NX columns), YMIN..YMAX by DY (NY rows), written to GRDOUT (southern row
 * first): grid 1 on the seam's right, grid 2 on its left, blended over FEATHER
 * on grid 2's side; within FEATHER + MARGIN of the seam the seam decides, beyond
 * it grid 1 where it has data. ADJUST 0 brings grid 1 to grid 2 by the mean
 * offset of the gap-filled grids along the seam, 1 the reverse. Beside it:
 * "<BASENAME's file name up to its last '.'>_mismatch.dat", the differences along
 * the seam. A seam whose ends lie within DX is closed: point 2 is appended and
 * NSEAM raised by one (the arrays must hold NSEAM + 1). IERR 0, or -1 for every
 * failure: NSEAM < 2, FEATHER <= 0, DX or DY <= 0, ADJUST not 0 or 1, XMAX or
 * YMAX not on the lattice, FEATHER + MARGIN < 2 DX, a window outside the lattice
 * or narrower than FEATHER, a seam shorter than about three cells, fewer than 10
 * nodes or seam samples where both grids have values, a failed gap fill or
 * write, and SMOOTH > 0 (the correction surface needs the transform engine,
 * not yet part of the library). GRDOUT appears only when complete. */
QUANTREL_API void GRIDSTITCH(const char* basename, int32_t basename_length, const char* grid1, int32_t grid1_length,
                             const int32_t* ihdr1, const double* rhdr1, const char* grid2, int32_t grid2_length,
                             const int32_t* ihdr2, const double* rhdr2, const float* smooth, const int32_t* adjust,
                             const float* feather, const float* margin, int32_t* nseam, double* xseam, double* yseam,
                             const char* grdout, int32_t grdout_length, const double* xmin, const double* xmax,
                             const double* dx, const int32_t* nx, const double* ymin, const double* ymax,
                             const double* dy, const int32_t* ny, int32_t* ierr);

/* ---- grid processing: subsets, masks, resampling, header edit ---- */

/* Statuses shared by the routines of this block: 0 done; -1 refused (a blank
 * name, a window under 5 x 5 nodes, ranges that do not overlap, a mask the
 * point sampler refuses); -2 an input, mask or grid to update that is missing,
 * unreadable, not a working grid of the size its header arrays give, or shorter
 * than they say (nothing written, no file created); -3 the output could not be
 * written (any old file of that name is left as it was); -4 the memory needed
 * could not be had (nothing written). New grids appear under their names only
 * when complete. */

/* Window X1..X2, Y1..Y2 (in and out) of the working grid INNAME (IHDR, RHDR as
 * GRDRDH fills them) copied into the new working grid OUTNAME; a side given
 * empty (X2 <= X1, Y2 <= Y1) is replaced by the extent of the valid nodes and
 * returned. GRDLOAD: IHDR(8) x IHDR(9) 4-byte values of the grid file NAME from
 * byte 513 into VALUES in file order (RHDR not used). */
QUANTREL_API void GRDSUB(const char* inname, int32_t inname_length, const int32_t* ihdr, const double* rhdr,
                         const char* outname, int32_t outname_length, double* x1, double* x2, double* y1, double* y2,
                         int32_t* ierr);
QUANTREL_API void GRDSUBS(const char* inname, int32_t inname_length, const int32_t* ihdr, float* rhdr,
                          const char* outname, int32_t outname_length, float* x1, float* x2, float* y1, float* y2,
                          int32_t* ierr);
QUANTREL_API void GRDLOAD(const char* name, int32_t name_length, const int32_t* ihdr, const double* rhdr,
                          float* values, int32_t* ierr);
QUANTREL_API void GRDLOADS(const char* name, int32_t name_length, const int32_t* ihdr, float* rhdr, float* values,
                           int32_t* ierr);

/* Header edit in place: DX, DY, X0, Y0 written as 8-byte reals at bytes 21, 29,
 * 37 and 45 of the grid file NAME, nothing else touched. -2 when NAME does not
 * exist (it is not created) or is shorter than a 512-byte header. GRDMODIFYS
 * widens its single-precision values. */
QUANTREL_API void GRDMODIFY(const char* name, int32_t name_length, const double* x0, const double* dx,
                            const double* y0, const double* dy, int32_t* ierr);
QUANTREL_API void GRDMODIFYS(const char* name, int32_t name_length, const float* x0, const float* dx,
                             const float* y0, const float* dy, int32_t* ierr);

/* Window of the working grid INNAME (as GRDSUB; GRDRESAMPS does not return
 * replaced sides) written as OUTNAME with spacings DXN, DYN: copied node for
 * node when both equal the input's, else each node evaluated with GRDVALD
 * (-1e32 beyond half a spacing outside the input; IERR the sampler's status,
 * -1 for a grid it refuses, whose output is then all -1e32). */
QUANTREL_API void GRDRESAMP(const char* inname, int32_t inname_length, const int32_t* ihdr, const double* rhdr,
                            const char* outname, int32_t outname_length, double* x1, double* x2, double* y1,
                            double* y2, const double* dxn, const double* dyn, int32_t* ierr);
QUANTREL_API void GRDRESAMPS(const char* inname, int32_t inname_length, const int32_t* ihdr, const float* rhdr,
                             const char* outname, int32_t outname_length, const float* x1, const float* x2,
                             const float* y1, const float* y2, const float* dxn, const float* dyn, int32_t* ierr);

/* Polygon masks in place on the working grid NAME (IHDR(6), (8), (9); RHDR(1),
 * (3), (5), (6), (7) dummy, (8) fill value): MODE 0 inside := dummy, 1 outside
 * := dummy, 2 inside := RHDR(8), 3 outside := RHDR(8), other modes nothing;
 * inside by INPOLY8 on the edge table (N signed edge count, TOL); only rows with
 * a change are rewritten; rows of any length. GRID_MASK grows (D > 0) or
 * shrinks (D < 0) the polygon by D when |D| > RHDR(5)/100. */
QUANTREL_API void GRDMSK(const char* name, int32_t name_length, const int32_t* ihdr, const double* rhdr,
                         const int32_t* mode, const int32_t* n, const double* table, const float* tol, int32_t* ierr);
QUANTREL_API void GRDMSKS(const char* name, int32_t name_length, const int32_t* ihdr, float* rhdr,
                          const int32_t* mode, const int32_t* n, const double* table, const float* tol,
                          int32_t* ierr);
QUANTREL_API void GRID_MASK(const char* name, int32_t name_length, const int32_t* ihdr, const double* rhdr,
                            const int32_t* mode, const float* d, const int32_t* n, const double* table,
                            const float* tol, int32_t* ierr);

/* Grid-by-grid masks in place. GRDMSK2: the nodes of NAME where the prepared
 * mask MASKNAME (MASKIHDR, MASKRHDR as GRDRDH fills them) has no value become
 * the dummy; MODE 0 samples at the node's y, other modes at its y below its
 * column's top, MODE 2 after marking each mask row's valid span (marks in
 * every row, the southern one too, become dummies). GRDMSKOP: each node set to
 * the dummy by OP on the mask value m: 0 (and codes other than 1-3) no value,
 * 1 a value, 2 no value or m < MASKRHDR(14), 3 no value or m > MASKRHDR(15);
 * rows outside the mask's y range blanked whole but for OP 1. IERR the last
 * GRDVALD status; -1 for blank names, ranges that do not overlap strictly or
 * a mask GRDVALD refuses (the grid is then unchanged). */
QUANTREL_API void GRDMSK2(const int32_t* mode, const char* name, int32_t name_length, const int32_t* ihdr,
                          const double* rhdr, const char* maskname, int32_t maskname_length, const int32_t* maskihdr,
                          const double* maskrhdr, int32_t* ierr);
QUANTREL_API void GRDMSK2S(const int32_t* mode, const char* name, int32_t name_length, const int32_t* ihdr,
                           const float* rhdr, const char* maskname, int32_t maskname_length,
                           const int32_t* maskihdr, const float* maskrhdr, int32_t* ierr);
QUANTREL_API void GRDMSKOP(const int32_t* op, const char* name, int32_t name_length, const int32_t* ihdr,
                           const double* rhdr, const char* maskname, int32_t maskname_length,
                           const int32_t* maskihdr, const double* maskrhdr, int32_t* ierr);
QUANTREL_API void GRDMSKOPS(const int32_t* op, const char* name, int32_t name_length, const int32_t* ihdr,
                            const float* rhdr, const char* maskname, int32_t maskname_length,
                            const int32_t* maskihdr, const float* maskrhdr, int32_t* ierr);

/* Contour masks: the contour file INNAME copied to OUTNAME without the line
 * points of an unwanted area, lines cut there (runs under 5 points dropped).
 * CONTMSK: MODE 1 drops points outside the polygon (INPOLY8 on absolute
 * coordinates, INPOLY on the stored ones of a file with a 16-byte extent), 2
 * those inside, other modes none. CONTMSKOP: OP on the value v of the working
 * grid GRIDNAME at each point (GEOVAL): 1 drops points with a value, 2 without
 * one or v < RHDR(14), 3 without one or v > RHDR(15), other codes those
 * without one; STATUS then GEOVAL's last status. CONTMSKG(S): OP 0. Lines of
 * any length; a missing input is not created (-2). */
QUANTREL_API void CONTMSK(const char* inname, int32_t inname_length, const char* outname, int32_t outname_length,
                          const int32_t* mode, const int32_t* n, const double* table, const float* tol,
                          int32_t* status);
QUANTREL_API void CONTMSKOP(const int32_t* op, const char* inname, int32_t inname_length, const char* outname,
                            int32_t outname_length, const char* gridname, int32_t gridname_length,
                            const int32_t* ihdr, const double* rhdr, int32_t* status);
QUANTREL_API void CONTMSKG(const char* inname, int32_t inname_length, const char* outname, int32_t outname_length,
                           const char* gridname, int32_t gridname_length, const int32_t* ihdr, const double* rhdr,
                           int32_t* status);
QUANTREL_API void CONTMSKGS(const char* inname, int32_t inname_length, const char* outname, int32_t outname_length,
                            const char* gridname, int32_t gridname_length, const int32_t* ihdr, const float* rhdr,
                            int32_t* status);

/* ---- geodesy and reference fields: projections, datums, map lines, IGRF, gravity corrections ---- */

/* Projection record PROJREC (20 doubles) of one coordinate-system definition:
 * ellipsoid code ELLIPSOID (2..23; any other becomes 1, written back), projection
 * code (0 local grid, 1 AMG, 2 UTM, 3 Lambert conformal conic, 4 Albers, 5
 * equidistant conic, 6 spherical Mercator, others Transverse Mercator),
 * hemisphere, LON0, LAT0, standard parallels SPAR1/SPAR2 (degrees), false
 * easting and northing (m), scale factor K0 and zone width (degrees). Slots:
 * 1 code, 2 hemisphere, 5 LON0, 6 zone width, 7 LAT0 (radians), 8 a, 9 b, 10 e,
 * 11 e^2, 12 e'^2, 13 f, 14 K0, 15 false easting, 16 false northing, 17 lambda0
 * (radians), 18 n, 19 F/C/G, 20 rho0 (conics). Only the slots of the code are written. */
QUANTREL_API void CRDPRM(int32_t* ellipsoid, const int32_t* projection, const int32_t* hemisphere, const double* lon0,
                         const double* lat0, const double* spar1, const double* spar2, const double* false_e,
                         const double* false_n, const double* k0, const double* zone_width, double* projrec);
/* Longitude/latitude (degrees) to easting/northing: STATUS 0, or 1 (nothing
 * written) for |LAT| > 89.9, ZONE > 60, projection code 0 or a negative zone
 * width of codes 1 and 2. ZONE >= 1 puts the central meridian at slot 5 +
 * (ZONE - 1) slot 6. */
QUANTREL_API void LL2EN(const double* lon, const double* lat, const int32_t* zone, double* easting, double* northing,
                        const double* projrec, int32_t* status);
/* Easting/northing to longitude/latitude: STATUS 0, or 3 (nothing written) when
 * the Transverse Mercator footpoint or a conic latitude does not converge (conic
 * iterations to 1e-12 rad, at most 100). */
QUANTREL_API void EN2LL(const double* easting, const double* northing, const int32_t* zone, double* lon, double* lat,
                        const double* projrec, int32_t* status);
/* Meridian distance M of latitude PHI (radians) on an ellipsoid A, E2. */
QUANTREL_API void MERID(const double* a, const double* e2, const double* phi, double* m);
/* Edge searches of the map window WINDOW (XMIN, XMAX, YMIN, YMAX, LONMIN, LONMAX,
 * LATMIN, LATMAX): each moves its two in/out values (at most ten conversions)
 * until the converted coordinate meets the window's edge within TOL x 1e-4. */
QUANTREL_API void CLCEST(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                         const double* northing, double* east1, double* east2);
QUANTREL_API void CLCNTH(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                         const double* easting, double* north1, double* north2);
QUANTREL_API void CLCLAT(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                         const double* lon, double* lat1, double* lat2);
QUANTREL_API void CLCLON(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                         const double* lat, double* lon1, double* lon2);
/* Datum record DATUM (17 doubles) of seven parameters: translations (m),
 * coordinate-frame rotations (arc-seconds), scale (ppm); slot 8 the scale, 9..17
 * the rotation matrix. */
QUANTREL_API void DEFINE_DATUM(const double* dx, const double* dy, const double* dz, const double* rx,
                               const double* ry, const double* rz, const double* ds, double* datum);
/* (LON1, LAT1, H1) on the ellipsoid of PROJREC1 to (LON2, LAT2, H2) on that of
 * PROJREC2 (DIRECTION >= 0), or back (DIRECTION < 0). A DATUM whose slot 8 is 0
 * is derived in place first. */
QUANTREL_API void CONVERT_DATUM(const int32_t* direction, double* lon1, double* lat1, double* h1,
                                const double* projrec1, double* lon2, double* lat2, double* h2,
                                const double* projrec2, double* datum);
/* Graticule interval STEP (automatic when |STEP| < 0.01, a percentage of REFLEN
 * when negative) and the first and last ticks START, END of VMIN..VMAX. */
QUANTREL_API void SETGRT(double* step, const double* vmin, const double* vmax, const float* reflen, double* start,
                         double* end);
/* Densifies the line X, Y (values V) at a spacing of Q per cent of REFLEN (Q
 * itself when REFLEN <= 0) along smooth cubics; N becomes the output count, WV
 * the distances. WX(1) != 0 with WV(1) = -99999 continues at offset WX(1). A
 * spacing <= 0 or an offset outside [0, length) gives N = 0. INTERP_LINE_4:
 * single precision, at most 4095 points, N = 0 below 4. */
QUANTREL_API void INTERP_LINE(int32_t* n, double* x, double* y, float* v, const float* q, const float* reflen,
                              double* wx, double* wy, float* wv);
QUANTREL_API void INTERP_LINE_4(int32_t* n, float* x, float* y, float* v, const float* q, const float* reflen,
                                float* wx, float* wy, float* wv);
/* Whole lines converted point by point (EN2LL / LL2EN); a point that fails gets
 * -1e32 in both coordinates. */
QUANTREL_API void EN2LL_LINE(const int32_t* n, double* x, double* y, const int32_t* zone, const double* projrec);
QUANTREL_API void LL2EN_LINE(const int32_t* n, double* x, double* y, const int32_t* zone, const double* projrec);
QUANTREL_API void EN2LL_LINE_4(const int32_t* n, float* x, float* y, const int32_t* zone, const double* projrec);
QUANTREL_API void LL2EN_LINE_4(const int32_t* n, float* x, float* y, const int32_t* zone, const double* projrec);
/* Position code of (X, Y) against WINDOW (XMIN, XMAX, YMIN, YMAX): 1 left, 2
 * right, + 4 below, + 8 above, 0 inside (edges inside). */
QUANTREL_API int32_t INWIN(const double* x, const double* y, const double* window);
QUANTREL_API int32_t INWIN4(const float* x, const float* y, const float* window);
/* Runs of the line inside a window: NSEG runs ISTART(r)..IEND(r), crossing
 * points moved onto the edge. WINDOW_LINE: MODE 1 the grid window (slots 1-4),
 * other modes the geographic window (slots 5-8) through PROJREC and ZONE; the
 * two arguments after IEND are not read. */
QUANTREL_API void WINDOW_LINE_TO_BOX(const int32_t* n, double* x, double* y, const double* window, int32_t* nseg,
                                     int32_t* istart, int32_t* iend);
QUANTREL_API void WINDOW_LINE(const int32_t* n, double* x, double* y, const int32_t* mode, const double* window,
                              int32_t* nseg, int32_t* istart, int32_t* iend, const void* unused1, const void* unused2,
                              const int32_t* zone, const double* projrec);
QUANTREL_API void WINDOW_LINE_4(const int32_t* n, float* x, float* y, const int32_t* mode, const double* window,
                                int32_t* nseg, int32_t* istart, int32_t* iend, const void* unused1,
                                const void* unused2, const int32_t* zone, const double* projrec);
/* IGRF-14 main field and rates: KIND 1 geodetic (height above the WGS84
 * spheroid, m), 2 geocentric (radius, m); DATE 1900..2035; D, I (degrees), F
 * (nT), their rates (arc-minutes/year, nT/year). STATUS 0, or -101 kind, -102
 * date, -103 radius not above 3485 km, -104 latitude, -105 longitude, -107
 * longitude +-360 (NaN fails its range), nothing else written. Where the
 * horizontal intensity is 0, D and the rates of D and I are -1e32. */
QUANTREL_API void IGRF10(const int32_t* kind, const double* date, const double* latitude, const double* longitude,
                         const double* height, double* declination, double* inclination, double* intensity,
                         double* declination_rate, double* inclination_rate, double* intensity_rate,
                         int32_t* status);
/* Main field BR (outward), BTHETA (southward), BPHI (eastward), nT, at R earth
 * radii, colatitude THETA and longitude PHI (radians) from the normalised
 * coefficients G, H and recursion terms REC (105 each); -1e32 for R <= 0. */
QUANTREL_API void IGRF_GEO(const double* r, const double* theta, const double* phi, double* br, double* btheta,
                           double* bphi, const double* g, const double* h, const double* rec);
/* Spherical-cap Bouguer correction (mGal) at height H (km) for an earth radius R
 * and cap radius S (km; unusable values replaced by 6371 and 166.7); -1e32 for
 * H <= -R. */
QUANTREL_API void GSCAP(const double* r, const double* s, const double* h, double* correction);
/* Vertical tidal accelerations (mGal) of the sun and the moon and 1.2 x their sum
 * at a local date and time (ZONE hours ahead of UT), place and elevation (m).
 * Writes " etide <latitude rad> <radius>" to standard output (list-directed).
 * A month outside 1..12 gives -1e32 and no line. */
QUANTREL_API void ETIDE(const int32_t* year, const int32_t* month, const int32_t* day, const int32_t* hour,
                        const double* minute, const double* zone, const double* lon, const double* lat,
                        const double* elevation, double* total, double* sun, double* moon);

/* ---- potential-field grid transforms ---- */

/* The grid transform: INGRID (any grid format; IHDR, RHDR as GRDRDH returned
 * them, completed by the conversion) filtered by IFILT into the working grid
 * OUTGRID on the input's lattice, with a log "<stem>_trs.log" beside it
 * ("trs_filter_NNN.log" without a usable name) and a power spectrum
 * "<stem>_power_<tag>.dat". NPAD: 3 NPAD + 1 padding nodes on every side; IWIN
 * the filter half-width; ITREND = 10 T + U (plane-fit option T, trend mode U:
 * 1 adds the fitted plane back, 2 pads towards the mean); IMODE 1 FFT in
 * memory, 0 convolution (weights of width 2 IWIN - 1 designed from the filter's
 * response), negative FFT on disk within the memory budget; HFCUT, LFCUT, AZIM,
 * IOPT(3), PARAMS(8) the filter's parameters. KEEP and SAVESTEM: saved
 * intermediate files. Filters that write other files: 107 the Euler solutions
 * table OUTGRID, 108 the spectral-slope table OUTGRID, 114 the block model
 * "<stem>.msh", ".mod", its gradient, theta and AS models and
 * "<stem>_extrema.dat", 205 the ensemble grids
 * "<stem>_dx.grd" ..., 201 and 212 with direction grids "<stem>_incl.grd",
 * "_decl.grd" their panel-wise results and "<stem>_panels.dxf", 212 also
 * "_Bx/_By/_Bz" or "_Tx/_Ty/_Tz". ZMIN, ZMAX the output's range (ZMAX 1.0 when
 * nothing is written). ISTATUS 0, the filled count for 112, the solution count
 * for 107, or -1001 names/sense/cell size, -1003 padding, -1005 filter 108's
 * window, -1006 the input cannot be read, -1007 not opened, -1008 hole fill,
 * -1010 the filter's parameters or a filter not available in the mode, -1015
 * the lattice exceeds the memory budget, -1016 the padded grid, -1017 the
 * convolution-mode Euler derivatives, -1018 the Euler step, -1019 the spectral
 * slope, -1020 the depth series, -1021 the ensemble, -1022 the convolution VRMI,
 * -1023 a convolution design, -1025 the multilayer VRMI, -1026 the disk-based
 * FFT, -1027 the output could not be written, -1032 / -1033 the panel-wise
 * 201 / 212 (a direction grid missing or short). One transform runs at a time
 * in a process. */
QUANTREL_API void TRSD(const char* ingrid, int32_t ingrid_length, int32_t* ihdr, double* rhdr, const char* outgrid,
                       int32_t outgrid_length, const int32_t* keep, const char* savestem, int32_t savestem_length,
                       const int32_t* ifilt, const int32_t* npad, const int32_t* iwin, const int32_t* itrend,
                       const int32_t* imode, const float* hfcut, const float* lfcut, const float* azim,
                       const int32_t* iopt, const float* params, float* zmin, float* zmax, int32_t* istatus);
/* TRSD with RHDR in single precision (widened, and narrowed back whatever the status). */
QUANTREL_API void TRS(const char* ingrid, int32_t ingrid_length, int32_t* ihdr, float* rhdr, const char* outgrid,
                      int32_t outgrid_length, const int32_t* keep, const char* savestem, int32_t savestem_length,
                      const int32_t* ifilt, const int32_t* npad, const int32_t* iwin, const int32_t* itrend,
                      const int32_t* imode, const float* hfcut, const float* lfcut, const float* azim,
                      const int32_t* iopt, const float* params, float* zmin, float* zmax, int32_t* istatus);
/* Space-domain convolution weights of filter IFILT (options IOPT1, IOPT2 into
 * FILTER_OPTIONS(1..2), cut-offs, P1..P3 into FILTER_PARAMS(1..3), cell sizes,
 * direction ANGLE in degrees) for a stencil of NX x NY nodes: below 200 the
 * (NX-1)/2+1 x (NY-1)/2+1 quarter plane of a symmetric filter, from 200 the
 * full NX x NY stencil (row 1 the southern one) that, applied as a correlation,
 * reproduces the FFT mode's response at the sampled wavenumbers. For 201-203,
 * 212 and 217 P1, P2 are the field's declination and inclination, P3 the
 * magnetisation's declination (its inclination taken as the field's). The
 * asymmetric design writes its tables to standard error. ISTATUS 0, -3001 an
 * index outside 100..199 (symmetric), -3002 one without a kernel (identity). */
QUANTREL_API void CALC_FILTER_COEFFICIENTS(const int32_t* ifilt, const int32_t* iopt1, const int32_t* iopt2,
                                           const float* lfcut, const float* hfcut, const float* p1, const float* p2,
                                           const float* p3, const double* dx, const double* dy, const float* angle,
                                           const int32_t* nx, const int32_t* ny, float* coef, int32_t* istatus);
/* In-place complex FFT of DATA (NN(1) x ... x NN(NDIM) complex values as
 * (real, imaginary) float pairs, first index fastest): X(k) = sum x(n)
 * exp(ISIGN 2 pi i n k / N) per dimension, unnormalised. Any lengths (exact DFT
 * for lengths that are not powers of two); NDIM <= 0 or a length below 1
 * leaves DATA alone. */
QUANTREL_API void FOURN(float* data, const int32_t* ndim, const int32_t* nn, const int32_t* isign);


/* ---- magnetic and gravity forward models, non-linear fitting, Euler deconvolution ---- */

/* Frame of the forward models: x east, y north, z elevation (up), metres;
 * inducing field in nT, angles in degrees, susceptibility SI, density g/cm3;
 * gravity in mGal (G = 0.00667), gradients in Eotvos (66.7), both 4-byte reals.
 *
 * Bodies of triangular faces. PROP: NB x 5 (k, remanent declination, remanent
 * inclination (positive points up), Q when k != 0 else the remanent intensity
 * in nT, density). COUNTS: pairs (vertices, faces) at positions 0..NB, the
 * totals of bodies 1..b; IFACE 3 x NF global vertex numbers (minus INDEX_BASE
 * the 0-based position in V, 3 x NV). OBS NOBS x 3 (x, y, z); OUT NOBS x 6:
 * total-field anomaly, B.T, B east, B north, B down, gravity (down); columns
 * 3-6 accumulate (CLEAR 1 zeroes OUT first), 1-2 are recomputed. IBODY < 1
 * computes all bodies. NITER > 0: self-demagnetisation sweeps. STATUS written
 * on failure only: -1 no vertex or no face, -1002 / -1003 work tables, -1004
 * a value that is not a finite number or a face / vertex number beyond its
 * table (nothing computed). */
QUANTREL_API void QORMAGNET(const int32_t* nb, const int32_t* ibody, const float* prop, const int32_t* niter,
                            const float* f, const float* inc, const float* dec, const int32_t* counts,
                            const int32_t* nv, const double* v, const int32_t* nf, const int32_t* iface,
                            const int32_t* index_base, const int32_t* clear, const int32_t* nobs, const double* obs,
                            double* out, int32_t* status);
/* The calculation with caller's work tables: FACE_TABLE NB x MAXF records of
 * 18 reals, CORNER_TABLE MAXF x 5 records of 4. STATUS is never written. */
QUANTREL_API void QORMAGNETCALC(const int32_t* nb, const int32_t* body, const float* prop, const int32_t* niter,
                                const float* f, const float* inc, const float* dec, const int32_t* counts,
                                const int32_t* nv, const double* v, const int32_t* nf, const int32_t* iface,
                                const int32_t* index_base, const int32_t* clear, const int32_t* nobs,
                                const double* obs, double* out, const int32_t* maxf, double* face_table,
                                double* corner_table, int32_t* status);
/* One body (PROP 5 values). */
QUANTREL_API void QRMAGNET(const float* prop, const int32_t* niter, const float* f, const float* inc,
                           const float* dec, const int32_t* nv, const double* v, const int32_t* nf,
                           const int32_t* iface, const int32_t* index_base, const int32_t* clear, const int32_t* nobs,
                           const double* obs, double* out, int32_t* status);
QUANTREL_API void QRMAGNETCALC(const float* prop, const int32_t* niter, const float* f, const float* inc,
                               const float* dec, const int32_t* nv, const double* v, const int32_t* nf,
                               const int32_t* iface, const int32_t* index_base, const int32_t* clear,
                               const int32_t* nobs, const double* obs, double* out, const int32_t* maxf,
                               double* face_table, double* corner_table, int32_t* status);
/* Many bodies given by per-body vertex and face counts (NB each). */
QUANTREL_API void QRMAGNETBIF(const int32_t* nb, const float* prop, const int32_t* niter, const float* f,
                              const float* inc, const float* dec, const int32_t* body_vertices, const double* v,
                              const int32_t* body_faces, const int32_t* iface, const int32_t* index_base,
                              const int32_t* clear, const int32_t* nobs, const double* obs, double* out,
                              int32_t* status);

/* Plane facets, added to OUT (NOBS x 5): +F.B, -gravity, +B east, +B north,
 * -B down. First version: corners CN, CE, CD (n + 1 entries, the last
 * written) in north-east-down relative to the first point, EN, EE, ED receive
 * the edges; M = (MN, ME, MD); the gravity column carries no G rho. Flags are
 * logicals (low bit). */
QUANTREL_API void CALCULATE_FACET_RESPONSE(const int32_t* magnetic, const int32_t* gravity, const float* mn,
                                           const float* me, const float* md, const double* fn, const double* fe,
                                           const double* fd, const int32_t* n, double* cn, double* ce, double* cd,
                                           double* en, double* ee, double* ed, const int32_t* nobs, const double* obs,
                                           double* out);
/* Facet FACET (NCORN >= 3 corners, any number) of the facet-corner table
 * CORNERS (NCORN x NFACE; vertex number + OFFSET = 1-based position in
 * VERTICES, 3 x NV): sigma = J (d.n) (1 when J = 0), density RHO. STATUS 0
 * when computed, unchanged when skipped. */
QUANTREL_API void CALCULATE_FACET_RESPONSE_V2(const float* j, const float* rho, const void* unused, const float* dn,
                                              const float* de, const float* dd, const double* fn, const double* fe,
                                              const double* fd, const int32_t* ncorn, const double* vertices,
                                              const int32_t* facet, const int32_t* corners, const int32_t* offset,
                                              const int32_t* nobs, const double* obs, double* out, int32_t* status);
/* All NFACE facets at once, OUT NOBS x 15 (columns 1-5 as _V2, 6-11 rho 66.7
 * T_EE, T_NE, T_ED, T_NN, T_ND, T_DD). K and RHO per facet when NPROP = NFACE,
 * else their first entries. CONTROL in: < -1000 debug files
 * "debug_calc_nnnnn*.dat" in the current folder (one thread), > 0 datum mode;
 * out: 0, -1 work table not obtained, -2 NCORN below 3. */
QUANTREL_API void CALCULATE_FACET_RESPONSE_V3(const int32_t* ncorn, const double* vertices, const int32_t* nface,
                                              const int32_t* corners, const int32_t* offset, const int32_t* nprop,
                                              const float* k, const float* rho, const float* dn, const float* de,
                                              const float* dd, const double* fn, const double* fe, const double* fd,
                                              const int32_t* nobs, const double* obs, double* out, int32_t* control);

/* Residual routine of the fitters: the M residuals FVEC at the parameters X
 * (the first N values); a negative IFLAG stops the fit. Called on the caller's
 * thread. */
typedef void (*QUANTREL_FCN)(const int32_t* m, const int32_t* n, float* x, float* fvec, int32_t* iflag);

/* Levenberg-Marquardt (4-byte reals), resumable in batches of NBATCH
 * successful iterations. X: N x 4 (parameter, lower, upper, typical size);
 * FVEC in: residuals at X. INFO -1 bad sizes, TOL < 0 or NBATCH 0; another
 * negative value: FCN's IFLAG; 0 batch done; 1-7 as MINPACK's LMDIF (8 -> 4). */
QUANTREL_API void LMDIF1(QUANTREL_FCN fcn, const int32_t* m, const int32_t* n, float* x, float* fvec,
                         const float* tol, int32_t* info, int32_t* iter, const int32_t* nbatch, float* par,
                         float* xnorm, float* fnorm, float* gnorm, float* delta, const float* spare);
/* Euclidean norm of N values (plain sum of squares); 0 when N < 1. */
QUANTREL_API float ENORM(const int32_t* n, const float* x);
/* MINPACK's QRFAC, LMPAR and QRSOLV in 4-byte reals (machine precision 1e-6,
 * smallest magnitude 1e-32). LIPVT and LMPAR's last argument are not read. */
QUANTREL_API void QRFAC(const int32_t* m, const int32_t* n, float* a, const int32_t* lda, const int32_t* pivot,
                        int32_t* ipvt, const void* lipvt, float* rdiag, float* acnorm, float* wa);
QUANTREL_API void LMPAR(const int32_t* n, float* r, const int32_t* ldr, const int32_t* ipvt, const float* diag,
                        const float* qtb, const float* delta, float* par, float* x, float* sdiag, float* wa1,
                        float* wa2, const void* unused);
QUANTREL_API void QRSOLV(const int32_t* n, float* r, const int32_t* ldr, const int32_t* ipvt, const float* diag,
                         const float* qtb, float* x, float* sdiag, float* wa);
/* Damped-SVD non-linear least squares. INFO -1 when M < 1, N < 1, N > M or
 * TOL < 0; -2 when a decomposition did not settle (non-finite residuals): X is
 * the last accepted point; otherwise left as given. */
QUANTREL_API void NLSQ(QUANTREL_FCN fcn, const int32_t* m, const int32_t* n, float* x, float* fvec,
                       const float* tol, int32_t* iter, const void* spare1, float* tstep, float* fnorm,
                       const void* spare2, int32_t* info);

/* Euler deconvolution of planes in memory: PLANES NX x NY x 5 (Tx, Ty, Tz, T,
 * elevation). Writes the solutions file NAME (complete or absent). STATUS 0,
 * -1003 window size or step below 1, -1004 misfit outside 1..200, -1005
 * structural index outside 0..5, -1007 the file could not be written or the
 * work arrays not obtained. Arguments 7 and 9 are not read. */
QUANTREL_API void EULER_DECON(const char* name, int32_t name_length, int32_t* count, const int32_t* window,
                              const int32_t* step, const float* x0, const void* unused7, const float* y0,
                              const void* unused9, const float* dx, const float* dy, const int32_t* nx,
                              const int32_t* ny, const float* planes, const float* si, const float* top,
                              const float* bottom, const float* background, const float* misfit, const float* height,
                              int32_t* status);
QUANTREL_API void EULER_DECOND(const char* name, int32_t name_length, int32_t* count, const int32_t* window,
                               const int32_t* step, const double* x0, const void* unused7, const double* y0,
                               const void* unused9, const double* dx, const double* dy, const int32_t* nx,
                               const int32_t* ny, const float* planes, const float* si, const float* top,
                               const float* bottom, const float* background, const float* misfit,
                               const float* height, int32_t* status);

/* ---- end of forward models, fitting and Euler block ---- */

/* ---- magnetotellurics: 2-D forward response, Rho+ 1-D bounds, impedance conversions, tensor estimates, channel processing ---- */

/* Forward response of a 2-D MT model given as an Occam2D file set: reads the
 * startup file STARTUP (its data and model files, and the mesh, static-shift and
 * prejudice files the model names; relative names from the current folder,
 * leading and trailing blanks of the names inside the files dropped), solves the
 * TE and/or TM problem by finite elements at every frequency, and writes the
 * response data file RESPONSE, the AVG files <stem>mde and <stem>avg (<stem>:
 * RESPONSE less its last three characters) and a line " Misfit =" to "fort.12"
 * in the current folder (appended, closed at each call). STARTUP_INTEGER and
 * STARTUP_REAL_1..3 receive lines 10-13 of the startup file once it has been
 * read (a blank field leaves the caller's value); MISFIT the RMS misfit of the
 * response, where an entry whose error is 0 has a z-score of 0 and stays out of
 * the misfit (no entries: 0). STATUS 0; -1003, -2001, -2003 startup file;
 * -3001..-3007 data file, -3008 a datum whose site or frequency is not one of
 * the file's; -4001..-4033 model, mesh, statics and prejudice files and their
 * set-up, -4034 more than 128 statics entries, -4035 a block layout past the
 * mesh, a penalty block outside it, NLAY below 1, NODEY or NODEZ below 2,
 * -4036 a triangle code with no resistivity (blank, a "?" outside every block,
 * beyond the parameters); -5001 the response files could not be written. On
 * failure no file is written and earlier response files are left as they were;
 * the three files are written complete or not at all. Not re-entrant. */
QUANTREL_API void MT2DRESPONSE(const char* startup, int32_t startup_length, const char* response,
                               int32_t response_length, int32_t* startup_integer, float* startup_real_1,
                               float* startup_real_2, float* startup_real_3, float* misfit, int32_t* status);

/* Rho+ run: are the apparent resistivities and phases of TABLE consistent with a
 * one-dimensional earth? TABLE holds NDATA (1..101) data, each datum's nine
 * 4-byte reals together, datum after datum: frequency (Hz, strictly monotonic),
 * rho (ohm-m; 0 or negative: not fitted), rho error, phase (degrees), phase
 * error (0 or negative: not fitted), rho and phase downweights, and two columns
 * that receive the model's rho and phase (-1e32 where the datum is not fitted).
 * SURFACE 0 "conducting", any other value "ins". Writes the listing DIR + base +
 * ".out" and the misfit table file DIR + base + ".inp" (base: NAME up to its
 * first blank; DIR is a prefix and ends with a separator), each complete, at
 * the end of the run. CHISQ, CHISQF: chi-squared of the fit and of the final
 * refinement. NLAYER, LAYERS: the thin-sheet model, (depth km, conductance S)
 * pairs, a perfect conductor as conductance -1; LAYERS must hold 61 pairs.
 * NBOUND above 0: bounds on rho (phase) at the frequencies of the data whose rho
 * (phase) error is 0, listed. Poles and zeros: a dip or peak inside one sampling
 * interval splits its share evenly about the interval's middle; a listed a(0)
 * enters the sheet model as the term of a pole at lambda 0. STATUS 0; -1001
 * NAME blank or NDATA outside 1..101 (no file); -1006 frequencies not
 * monotonic; -1009 no positive rho; -1021..-1026 the least-squares solver;
 * -1004 the bound root finder; -1028 the listing or misfit file cannot be made
 * (nothing written); -1029 a refinement beyond 450 sampling points; -1030 a
 * bound request with 101 data; -1031 more than 60 poles; -1032 the poles and
 * zeros form no sheet model (a conductance or separation that is not
 * positive, or a coefficient, depth or conductance that is not finite): NLAYER 0 and LAYERS untouched, the listing says
 * why, the fit, the poles and zeros and the bounds are still done. Not
 * re-entrant. */
QUANTREL_API void RHOPLUS(const char* dir, int32_t dir_length, const char* name, int32_t name_length,
                          const int32_t* nbound, const int32_t* ndata, float* table, const int32_t* surface,
                          int32_t* nlayer, float* layers, float* chisq, float* chisqf, int32_t* status);

/* Apparent resistivity RHO (ohm-m), phase PHI (degrees) and period T (s) to the
 * impedance Z = E/H (ohms) and back, and to the C-response C = Z / (i omega mu0)
 * (metres); single precision, 2 pi = 6.283184 and mu0 = 1.2566368e-6 as stored.
 * Complex values pass as two floats (real, imaginary); the result area comes
 * first. CONVZ2P ignores T. No checks: a zero period or a negative resistivity
 * gives IEEE infinities or NaNs. */
QUANTREL_API void CONVR2Z(float* z, const float* rho, const float* phi, const float* t);
QUANTREL_API float CONVZ2R(const float* z, const float* t);
QUANTREL_API float CONVZ2P(const float* z, const float* t);
QUANTREL_API void CONVR2C(float* c, const float* rho, const float* phi, const float* t);

/* Remote-reference impedance tensor and tipper of one station at frequency F
 * (Hz) from the 7 x 7 packed cross-power spectra SPECTRA (column-major by
 * channel: (k,k) power, for k > l (k,l) real and (l,k) imaginary part of
 * <X_k conj(X_l)>). CODES: the role of each channel, 1 Hx, 2 Hy, 3 Hz, 4 Ex,
 * 5 Ey, 6 remote x, 7 remote y, 0 none; each of 1, 2, 4, 5, 6, 7 exactly once and
 * one channel coded 3 or 0. The horizontal axes are first rotated by ANGLE
 * degrees when |ANGLE| > 0.01. TRANSFER: 3 x 2 complex as 12 floats (re, im),
 * rows Ex, Ey, Hz, columns Hx, Hy (Zxx, Zyx, Tx, Zxy, Zyy, Ty); VARIANCES 3 x 2
 * divided by DOF; RHO, PHASE, RHO_ERROR (of log10 rho), PHASE_ERROR (degrees)
 * 2 x 2 in the order xx, yx, xy, yy, rho = 0.2 |Z|^2 / F. Without a channel coded
 * 3 the tipper entries and their variances are not written. STATUS 0; -1 when
 * the reference matrix is singular (nothing written) or an impedance modulus is
 * above 1e10 or not finite (only TRANSFER written); -2 when the role codes do
 * not fill every slot once (nothing written). */
QUANTREL_API void MTCOMP(const float* f, const float* angle, const float* dof, const int32_t* codes,
                         const float* spectra, float* transfer, float* variances, float* rho, float* phase,
                         float* rho_error, float* phase_error, int32_t* status);

/* Channel arrays interleave NCH channels: sample i of channel c is element
 * c + (i - 1) NCH (1-based); a routine writes only channel CH's elements.
 *
 * Moving average of channel CH of NREC records into OUTPUT: output k is the
 * mean of the 2H records k - H .. k + H - 1 (the ends repeat the first and last
 * record), H = trunc(LEN / DT / 2). DT <= 0, or LEN below 2 DT (H = 0), copies
 * the channel. NREC < 1 or CH outside 1..NCH writes nothing. The first argument
 * is not read. */
QUANTREL_API void FILTER_DATA_CHANNEL(const void* unused, const float* dt, const int32_t* len, const int32_t* nch,
                                      const int32_t* nrec, const int32_t* ch, const int16_t* input, float* output);
QUANTREL_API void FILTER_REAL_DATA_CHANNEL(const void* unused, const float* dt, const int32_t* len,
                                           const int32_t* nch, const int32_t* nrec, const int32_t* ch,
                                           const float* input, float* output);
/* Telluric synthesis of channel CH over NSEG segments: a not-a-knot cubic spline
 * through the 3 NSEG (position, value) pairs of TABLE (NSEG rows of NCH records
 * of six floats; positions strictly increasing) is evaluated at samples
 * ISTART..ISPL of each segment (unless QUADRATIC_ONLY is nonzero), and the rest
 * of the segment up to IEND gets the quadratic through the record's three values
 * at its start, middle and end. ISTART, ISPL, IEND are (LD, NSEG); KNOTS holds
 * 3 NSEG doubles, COEF 4 x 3 NSEG, STORE (4, NCH, 3 NSEG) receives channel CH's
 * spline. The indices must lie inside the caller's channel array (no record count
 * is passed to check them against). Arguments 2, 7 and 11 are not read. */
QUANTREL_API void EVALUATE_TELLURIC(const int32_t* quadratic_only, const void* unused2, const int32_t* ld,
                                    const int32_t* ch, const int32_t* nseg, const int32_t* nch,
                                    const void* unused7, const int32_t* istart, const int32_t* ispl,
                                    const int32_t* iend, const void* unused11, double* knots, double* coef,
                                    const float* table, double* store, float* output);
/* Samples S..E of channel CH := the quadratic through (S, VS), (M, VM), (E, VE);
 * nothing when E < S. S < M < E is the caller's contract (else infinities). */
QUANTREL_API void EVALUATE_TELLURIC_QUADRATIC(const int32_t* ch, const int32_t* s, const int32_t* m,
                                              const int32_t* e, const double* vs, const double* vm,
                                              const double* ve, const int32_t* nch, const void* unused,
                                              float* output);
/* Detrends channel CH of DATA in place, TREND receiving what was removed, MEAN(CH)
 * and SDEV(CH) its mean and standard deviation over every removed value. Modes:
 * PER_SEGMENT nonzero, each segment loses the mean of its last R/4 + 1 samples;
 * else MODE 3 or 5, samples 1..NSAMP lose the mean of the last R/8 + 1 samples of
 * the segments flagged IUSE = 1 (0 when none; MEAN = that level, SDEV = 0);
 * else a not-a-knot spline through a lead-in knot, each flagged segment's end
 * level and its break level (the constant of a least-squares quadratic over
 * samples IBRK + R/128 .. IBRK + R/4 at t = 1000 m / RATE ms, in 8-byte reals)
 * is removed up to IBRK and a straight line from IBRK + 1 to IEND (IEND = IBRK
 * + 1 removes the spline's value at IEND). TAU and COEF (4 per knot) receive the
 * knots, room for 2 NSEG + 1. Segment arrays are (LD, NSEG); the windows must lie
 * inside the channel (the caller's contract, as the record count is passed for
 * the constant mode only). With MODE 3 or 5 and PER_SEGMENT nonzero MEAN and
 * SDEV are not written. Arguments 14 and 19 are not read. */
QUANTREL_API void DETREND_DATA_CHANNEL(const int32_t* per_segment, const int32_t* mode, const int32_t* r,
                                       const int32_t* ld, const int32_t* ch, const int32_t* nseg,
                                       const int32_t* rate, const int32_t* nch, const int32_t* nsamp,
                                       const int32_t* istart, const int32_t* ibrk, const int32_t* iend,
                                       const int32_t* iuse, const void* unused14, double* tau, double* coef,
                                       double* mean, double* sdev, const void* unused19, float* trend,
                                       float* data);

#ifdef __cplusplus
}
#endif
