#include "workbook/workbook_write.hpp"

#include <algorithm>

#include "codepage/codepage.hpp"
#include "workbook/cell_address.hpp"
#include "workbook/ooxml_text.hpp"
#include "workbook/zip.hpp"

namespace {

// Column widths in characters of the default font: room for a short name,
// and no wider than a screen's half for a long text.
constexpr std::size_t narrowest_column = 8;
constexpr std::size_t widest_column = 80;

constexpr std::string_view main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationship_namespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view xml_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The styles of the cells: 1 text, 2 text in bold for the column names.
constexpr int text_style = 1;
constexpr int name_style = 2;

bool is_wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The widest line of the text, a wide character counting two.
std::size_t shown_width(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t widest = 0;
    std::size_t line = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t length = utf8_decode(p + i, text.size() - i, c);
        if (length == 0) length = 1;
        if (c == '\n') {
            line = 0;
        } else {
            line += is_wide(c) ? 2 : 1;
        }
        widest = std::max(widest, line);
        i += length;
    }
    return widest;
}

void append_cell(std::string& out, std::size_t row, std::size_t column, int style, std::string_view text) {
    out.append("<c r=\"").append(cell_address(row, column)).append("\" s=\"");
    out.append(std::to_string(style)).append("\" t=\"inlineStr\"><is><t");
    if (needs_space_preserved(text)) out.append(" xml:space=\"preserve\"");
    out.push_back('>');
    append_cell_xml(out, text);
    out.append("</t></is></c>");
}

std::string sheet_head(std::size_t columns, std::size_t rows, const std::vector<std::size_t>& widths) {
    std::string head(xml_declaration);
    head.append("<worksheet xmlns=\"").append(main_namespace).append("\" xmlns:r=\"");
    head.append(relationship_namespace).append("\">");
    head.append("<dimension ref=\"A1");
    if (columns > 1 || rows > 1) head.append(":").append(cell_address(rows, columns == 0 ? 0 : columns - 1));
    head.append("\"/>");
    head.append(
        "<sheetViews><sheetView workbookViewId=\"0\">"
        "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
        "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
        "</sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/>");
    if (columns > 0) {
        head.append("<cols>");
        for (std::size_t i = 0; i < columns; ++i) {
            const std::string number = std::to_string(i + 1);
            const std::size_t width = std::clamp(widths[i] + 2, narrowest_column, widest_column);
            head.append("<col min=\"").append(number).append("\" max=\"").append(number);
            head.append("\" width=\"").append(std::to_string(width)).append("\" style=\"");
            head.append(std::to_string(text_style)).append("\" customWidth=\"1\"/>");
        }
        head.append("</cols>");
    }
    head.append("<sheetData>");
    return head;
}

constexpr std::string_view content_types =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

constexpr std::string_view package_relationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

constexpr std::string_view workbook_relationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

constexpr std::string_view workbook_part =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews>"
    "<sheets><sheet name=\"tvsl\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";

// Cell style 1 is the text format; 2 the same in bold.
constexpr std::string_view styles_part =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyFont=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

std::string part(std::string_view body) {
    std::string text(xml_declaration);
    text.append(body);
    return text;
}

}  // namespace

workbook_writer::workbook_writer(std::span<const std::string> column_names)
    : column_names_(column_names.begin(), column_names.end()), widths_(column_names.size(), 0) {
    for (std::size_t i = 0; i < column_names_.size(); ++i) note_width(i, column_names_[i]);
}

void workbook_writer::note_width(std::size_t column, std::string_view text) {
    if (widths_[column] < widest_column) widths_[column] = std::max(widths_[column], shown_width(text));
}

void workbook_writer::add_row(std::span<const std::string> cells) {
    const std::size_t count = std::min(cells.size(), column_names_.size());
    for (std::size_t i = 0; i < count; ++i) {
        texts_.append(cells[i]);
        cell_ends_.push_back(texts_.size());
        note_width(i, cells[i]);
    }
    row_ends_.push_back(cell_ends_.size());
}

std::string workbook_writer::finish() {
    zip_writer zip;
    zip.add("[Content_Types].xml", part(content_types));
    zip.add("_rels/.rels", part(package_relationships));
    zip.add("xl/workbook.xml", part(workbook_part));
    zip.add("xl/_rels/workbook.xml.rels", part(workbook_relationships));
    zip.add("xl/styles.xml", part(styles_part));

    zip.begin("xl/worksheets/sheet1.xml");
    zip.write(sheet_head(column_names_.size(), row_ends_.size() + 1, widths_));
    std::string row_xml = "<row r=\"1\">";
    for (std::size_t i = 0; i < column_names_.size(); ++i) append_cell(row_xml, 1, i, name_style, column_names_[i]);
    row_xml.append("</row>");
    zip.write(row_xml);
    std::size_t cell = 0;
    std::size_t text_start = 0;
    for (std::size_t row = 0; row < row_ends_.size(); ++row) {
        const std::string number = std::to_string(row + 2);
        row_xml.assign("<row r=\"").append(number).append("\">");
        for (std::size_t column = 0; cell < row_ends_[row]; ++cell, ++column) {
            const std::string_view text(texts_.data() + text_start, cell_ends_[cell] - text_start);
            text_start = cell_ends_[cell];
            if (!text.empty()) append_cell(row_xml, row + 2, column, text_style, text);
        }
        row_xml.append("</row>");
        zip.write(row_xml);
    }
    zip.write("</sheetData></worksheet>");
    zip.end();

    texts_ = {};
    cell_ends_ = {};
    row_ends_ = {};
    return zip.finish();
}
