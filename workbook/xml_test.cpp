/*
 * Checks the reader by flattening the events of a document into one line of text and comparing it
 * with the line expected. The events before a problem stay in that line, so a refused document
 * also shows how far reading got. The nesting test drives the reader itself and compares counts
 * instead.
 */
#include "workbook/xml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The events of a document in one line: "<a x=1>" a start, "</a>" an end,
// "'text'" a text; then "!problem" when it is refused.
std::string events(const std::string& document) {
    xml_reader xml(document);
    std::string out;
    while (xml.next()) {
        switch (xml.event()) {
            case xml_event::start:
                out += '<';
                out += xml.name();
                for (const xml_attribute& a : xml.attributes()) {
                    out += " ";
                    if (!a.prefix.empty()) out.append(a.prefix).append(":");
                    out.append(a.name).append("=").append(a.value);
                }
                out += ">";
                break;
            case xml_event::end: out.append("</").append(xml.name()).append(">"); break;
            case xml_event::text: out.append("'").append(xml.text()).append("'"); break;
            // next() returns true only with one of the other three events; should this one ever
            // come up, the added text makes the comparison fail.
            case xml_event::done: out += "done?"; break;
        }
    }
    // A refused document and a finished one both end the loop; only problem() tells them apart.
    if (!xml.problem().empty()) out += "!" + xml.problem();
    return out;
}

// Prefixes are dropped from element names but kept beside attribute names, and xmlns:x comes as an
// attribute like the others.
TEST(xml_test, reads_what_spreadsheets_write) {
    const struct {
        std::string document;
        std::string events;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a/>", "<a></a>"},
        {"\xEF\xBB\xBF<a></a>\n", "<a></a>"},
        {"<x:a xmlns:x=\"u\"><x:b r:id='rId1'/></x:a>", "<a xmlns:x=u><b r:id=rId1></b></a>"},
        {"<a v=\"&lt;&amp;&gt;&quot;&apos;\">&#65;&#x42;&#x65e5;</a>", "<a v=<&>\"'>'AB日'</a>"},
        {"<a>one<!-- two -->three<![CDATA[<four>&amp;]]></a>", "<a>'one''three''<four>&amp;'</a>"},
        {"<a>\r\nx\ry\n</a>", "<a>'\nx\ny\n'</a>"},
        {"<a  b = \"1\"\n c='2' >t</a >", "<a b=1 c=2>'t'</a>"},
        {"<a><?pi stuff?><b>日本</b></a>", "<a><b>'日本'</b></a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(events(c.document), c.events) << c.document;
}

// The byte given is where the construct starts: 3 for what follows "<a>", and 0 for a fault inside
// the first tag. Bad characters come without a leading "<a>", since the constructor checks the
// whole document before the first event, whereas a bad reference shows only when its text is read.
TEST(xml_test, refuses_what_is_not_well_formed) {
    const struct {
        std::string document;
        std::string events;
    } cases[] = {
        {"", "!no element at byte 0"},
        {"<a>", "<a>!the document ends inside an element at byte 3"},
        {"<a></b>", "<a>!an end tag that closes no open element at byte 3"},
        {"<a/><b/>", "<a></a>!a second root element at byte 4"},
        {"text<a/>", "!text outside the root element at byte 0"},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "!a document type declaration at byte 0"},
        {"<a>&e;</a>", "<a>!a bad reference at byte 3"},
        {"<a>&#0;</a>", "<a>!a bad reference at byte 3"},
        {"<a>&#xD800;</a>", "<a>!a bad reference at byte 3"},
        {"<a>&amp</a>", "<a>!a bad reference at byte 3"},
        {"<a b=1/>", "!a bad attribute at byte 0"},
        {"<a b=\"1\"c=\"2\"/>", "!a bad attribute at byte 0"},
        {"<a b=\"<\"/>", "!a '<' in an attribute value at byte 0"},
        {"<a b=\"1/>", "!an unclosed attribute value at byte 0"},
        {"<a><!-- x</a>", "<a>!an unclosed comment at byte 3"},
        {"<a><![CDATA[x</a>", "<a>!an unclosed CDATA section at byte 3"},
        {"<a>\x01</a>", "!not UTF-8, or a character XML does not allow at byte 3"},
        {"<a>\xC3</a>", "!not UTF-8, or a character XML does not allow at byte 3"},
        {"<a>\xEF\xBF\xBE</a>", "!not UTF-8, or a character XML does not allow at byte 3"},
        {"<>", "!a bad element name at byte 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(events(c.document), c.events) << c.document;
}

// Nesting is kept on a stack of the reader's own: a depth that would
// overflow the call stack of a recursive reader is read like any other.
TEST(xml_test, reads_any_depth_without_recursion) {
    const std::size_t depth = 200000;
    std::string document;
    for (std::size_t i = 0; i < depth; ++i) document += "<a>";
    for (std::size_t i = 0; i < depth; ++i) document += "</a>";
    xml_reader xml(document);
    std::size_t deepest = 0;
    std::size_t events = 0;
    while (xml.next()) {
        // A start event counts its own element, so the last of the 200000 starts gives the peak
        // and the first end already gives 199999.
        deepest = std::max(deepest, xml.depth());
        ++events;
    }
    // next() returns false on a broken document too, so this must be checked beside the counts.
    EXPECT_EQ(xml.problem(), "");
    EXPECT_EQ(deepest, depth);
    EXPECT_EQ(events, 2 * depth);
}

}  // namespace
