// The XML of a workbook's parts, read and written: as much of XML 1.0 as
// Excel, LibreOffice Calc and openpyxl write. The reader is a pull parser
// over bytes in memory: elements with their attributes, text with its
// character and entity references decoded, CDATA, comments and processing
// instructions passed over. A document type declaration is refused, so no
// entity of the document's own can be expanded. Names are taken without
// their namespace prefix. Open elements are kept on a stack of their own,
// never on the call stack, so any depth of nesting costs only memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct xml_attribute {
    std::string_view name;  // without its prefix
    std::string_view prefix;
    std::string value;  // references decoded
};

enum class xml_event { start, end, text, done };

class xml_reader {
public:
    // The bytes must outlive the reader. They are checked to be UTF-8
    // (a byte order mark first is passed over).
    explicit xml_reader(std::string_view document);

    // The next event; false when the document ends (after every element
    // is closed) or is not well formed, `problem` then saying why.
    // An empty element <a/> gives a start and an end.
    bool next();

    xml_event event() const { return event_; }
    // The element's name for start and end.
    std::string_view name() const { return name_; }
    // The start's attributes.
    const std::vector<xml_attribute>& attributes() const { return attributes_; }
    const xml_attribute* attribute(std::string_view name) const;
    // The text's characters, decoded.
    const std::string& text() const { return text_; }
    // How many elements are open around the event (a start counts itself).
    std::size_t depth() const { return open_.size(); }
    // Empty unless next() found the document broken.
    const std::string& problem() const { return problem_; }

private:
    bool fail(std::string_view why);
    bool read_markup();
    bool read_start_tag();
    bool read_end_tag();
    bool read_text();
    bool skip_past(std::string_view end, std::string_view what);
    bool decode_into(std::string_view raw, std::string& out);

    std::string_view rest_;
    std::string_view whole_;
    std::size_t mark_ = 0;  // where the markup or text being read starts
    xml_event event_ = xml_event::done;
    std::string_view name_;
    std::vector<xml_attribute> attributes_;
    std::string text_;
    std::vector<std::string_view> open_;
    bool pending_end_ = false;
    bool seen_root_ = false;
    std::string problem_;
};

// Appends text escaped for element content: & < > as references. The caller
// sees to it that only characters XML 1.0 allows are given.
void append_xml_escaped(std::string& out, std::string_view text);
