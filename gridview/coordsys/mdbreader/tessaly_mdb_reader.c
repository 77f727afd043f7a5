/* tessaly_mdb_reader FILE [TABLE...]: reads an Access database through libmdb
   and writes its catalog and the named tables whole to standard output, for
   the grid viewer's library, which runs it as a separate process (libmdb is
   not hardened against damaged files: a crash here is a failed read there).

   Output, all integers little-endian:
     "TMDB1"                                 magic
     u32 n, then n objects: u8 type (1 table, 5 query), u32 flags, text name
     per TABLE asked: u8 1 and the table, or u8 0 when the file has none:
       u32 c, then c columns: text name, u8 kind (0 text, 1 long, 2 double, 3 bool)
       rows: u8 1, then c values: u32 length (0xFFFFFFFF Null), that many bytes
             (long: 4 bytes, double: its 8 stored bytes, bool: 1 byte 0/1, text:
             UTF-8); u8 0 after the last row
     "END"
   text = u32 length + bytes. Exit status 0 when everything was written, 1 when
   the file cannot be opened or read. */
#include <mdbtools.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { KIND_TEXT = 0, KIND_LONG = 1, KIND_DOUBLE = 2, KIND_BOOL = 3 };
static const uint32_t kNull = 0xFFFFFFFFu;

static void put_u32(uint32_t v) {
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
    fwrite(b, 1, 4, stdout);
}
static void put_u8(unsigned v) { putchar((int)(v & 0xFF)); }
static void put_text(const char* s, size_t n) {
    put_u32((uint32_t)n);
    fwrite(s, 1, n, stdout);
}

static int kind_of(int col_type) {
    switch (col_type) {
    case MDB_BYTE: case MDB_INT: case MDB_LONGINT: return KIND_LONG;
    case MDB_FLOAT: case MDB_DOUBLE: return KIND_DOUBLE;
    case MDB_BOOL: return KIND_BOOL;
    default: return KIND_TEXT;
    }
}

static int write_table(MdbHandle* mdb, const char* name) {
    MdbTableDef* table = mdb_read_table_by_name(mdb, (gchar*)name, MDB_TABLE);
    if (!table) {
        put_u8(0);
        return 1;
    }
    if (!mdb_read_columns(table)) return 0;
    mdb_rewind_table(table);
    const unsigned n = table->num_cols;
    char** text = calloc(n ? n : 1, sizeof(char*));
    int* length = calloc(n ? n : 1, sizeof(int));
    if (!text || !length) return 0;
    put_u8(1);
    put_u32(n);
    for (unsigned c = 0; c < n; c++) {
        MdbColumn* col = g_ptr_array_index(table->columns, c);
        text[c] = g_malloc(MDB_BIND_SIZE);
        mdb_bind_column(table, (int)c + 1, text[c], &length[c]);
        put_text(col->name, strlen(col->name));
        put_u8((unsigned)kind_of(col->col_type));
    }
    while (mdb_fetch_row(table)) {
        put_u8(1);
        for (unsigned c = 0; c < n; c++) {
            MdbColumn* col = g_ptr_array_index(table->columns, c);
            const int kind = kind_of(col->col_type);
            if (kind == KIND_BOOL) {
                put_u32(1);
                put_u8(text[c][0] == '1');
            } else if (length[c] == 0 && kind != KIND_TEXT) {
                put_u32(kNull);
            } else if (kind == KIND_DOUBLE) {
                double v = col->col_type == MDB_DOUBLE ? mdb_get_double(mdb->pg_buf, col->cur_value_start)
                                                       : strtod(text[c], NULL);
                unsigned char b[8];
                memcpy(b, &v, 8); /* stored little-endian on this machine */
                put_u32(8);
                fwrite(b, 1, 8, stdout);
            } else if (kind == KIND_LONG) {
                put_u32(4);
                put_u32((uint32_t)strtol(text[c], NULL, 10));
            } else {
                put_text(text[c], strlen(text[c]));
            }
        }
    }
    put_u8(0);
    for (unsigned c = 0; c < n; c++) g_free(text[c]);
    free(text);
    free(length);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: tessaly_mdb_reader FILE [TABLE...]\n");
        return 2;
    }
    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    if (!mdb_read_catalog(mdb, MDB_ANY)) {
        fprintf(stderr, "cannot read the catalog of %s\n", argv[1]);
        mdb_close(mdb);
        return 1;
    }
    fwrite("TMDB1", 1, 5, stdout);
    put_u32(mdb->num_catalog);
    for (unsigned i = 0; i < mdb->num_catalog; i++) {
        MdbCatalogEntry* e = g_ptr_array_index(mdb->catalog, i);
        put_u8((unsigned)e->object_type);
        put_u32((uint32_t)e->flags);
        put_text(e->object_name, strlen(e->object_name));
    }
    for (int t = 2; t < argc; t++)
        if (!write_table(mdb, argv[t])) {
            fprintf(stderr, "cannot read table %s\n", argv[t]);
            mdb_close(mdb);
            return 1;
        }
    fwrite("END", 1, 3, stdout);
    mdb_close(mdb);
    return fflush(stdout) == 0 ? 0 : 1;
}
