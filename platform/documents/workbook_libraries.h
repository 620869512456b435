#pragma once

// The spreadsheet libraries (libxlsxwriter writes workbooks, libzip opens them) are not
// linked: together with what they bring (libcrypto, minizip, bzip2) loading them cost
// every start some milliseconds although most sessions never touch a workbook. Each is
// opened the first time a workbook is written or read, and its functions are called
// through the table below, declared from the library's own header.

#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

namespace platform::documents {

struct XlsxWriterFunctions {
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_close) workbook_close;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::lxw_strerror) lxw_strerror;
};

struct ZipFunctions {
    decltype(&::zip_error_init) zip_error_init;
    decltype(&::zip_source_buffer_create) zip_source_buffer_create;
    decltype(&::zip_source_free) zip_source_free;
    decltype(&::zip_open_from_source) zip_open_from_source;
    decltype(&::zip_close) zip_close;
    decltype(&::zip_stat_init) zip_stat_init;
    decltype(&::zip_stat) zip_stat;
    decltype(&::zip_fopen) zip_fopen;
    decltype(&::zip_fread) zip_fread;
    decltype(&::zip_fclose) zip_fclose;
};

// The library's functions, opened on the first call (thread-safe); null when the
// library or one of the functions is missing, with the reason in *why.
const XlsxWriterFunctions* xlsxWriterFunctions(QString* why = nullptr);
const ZipFunctions* zipFunctions(QString* why = nullptr);

} // namespace platform::documents
