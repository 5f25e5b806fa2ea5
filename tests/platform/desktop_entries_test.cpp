// Desktop entry text (the quoting of the program path in Exec) and the
// in-place edits of a mimeapps.list. The whole registration runs in
// tests/media/shell_integration_test.cpp.
#include "platform/desktop_entries.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/mime_apps_list.h"
#include "tests/support/test_support.h"

namespace {

TEST(DesktopEntries, ProgramPathIsQuotedOnlyWhenItMustBeAndEscapedInExec) {
    struct Case {
        const char* path;  // file name bytes
        const char* exec;  // null: refused
    };
    const Case cases[] = {
        // Plain paths stay plain: readers that take the first word as the
        // program find it.
        {"/usr/bin/quelmor", "Exec=/usr/bin/quelmor /f %F"},
        {"/opt/x-1.0_a+b=c,d@e/q", "Exec=/opt/x-1.0_a+b=c,d@e/q /f %F"},
        {"/opt/100%/q", "Exec=/opt/100%%/q /f %F"},
        // Each reserved character asks for quotes.
        {"/opt/a b/q", "Exec=\"/opt/a b/q\" /f %F"},
        {"/opt/it's/q", "Exec=\"/opt/it's/q\" /f %F"},
        {"/opt/~a/q", "Exec=\"/opt/~a/q\" /f %F"},
        {"/opt/a;b&c|d/q", "Exec=\"/opt/a;b&c|d/q\" /f %F"},
        {"/opt/(a)*?#<>/q", "Exec=\"/opt/(a)*?#<>/q\" /f %F"},
        {"/opt/100% a/q", "Exec=\"/opt/100%% a/q\" /f %F"},
        // Inside quotes '"', '`', '$' and '\' take a backslash, then every
        // backslash is doubled; '%' is doubled.
        {"/opt/say \"hi\"/q", "Exec=\"/opt/say \\\\\"hi\\\\\"/q\" /f %F"},
        {"/opt/$x`y`/q", "Exec=\"/opt/\\\\$x\\\\`y\\\\`/q\" /f %F"},
        {"/opt/back\\slash/q", "Exec=\"/opt/back\\\\\\\\slash/q\" /f %F"},
        {"/opt/\xC3\xA9t\xC3\xA9/q", "Exec=/opt/\xC3\xA9t\xC3\xA9/q /f %F"},
        {"/opt/caf\xE9/q", nullptr},
        {"/opt/new\nline/q", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DesktopEntry entry;
        entry.name = "Quelmor";
        entry.command = {pathToUtf16(c.path), u"/f", u"%F"};
        std::string text;
        const bool written = formatDesktopEntry(entry, text);
        EXPECT_EQ(written, c.exec != nullptr);
        if (written) {
            EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << text;
        }
    }
}

TEST(MimeAppsList, EditsTouchOnlyTheirOwnLines) {
    test::TempDir dir;
    const auto path = dir / "mimeapps.list";
    test::writeFile(
        path, "[Default Applications]\r\na/b = one.desktop\r\nc/d=x\r\na/b=dup.desktop\r\n\r\n[Last]\r\nk=v");
    MimeAppsList list;
    ASSERT_TRUE(list.loadFrom(path.string()));
    EXPECT_EQ(list.value("Default Applications", "a/b"), "one.desktop");
    EXPECT_EQ(list.value("Last", "k"), "v");
    EXPECT_FALSE(list.value("Added Associations", "a/b"));

    list.setValue("Default Applications", "a/b", "two.desktop;");  // the duplicate goes
    list.setValue("Default Applications", "e/f", "new.desktop;");  // after the last line, before the blank
    list.setValue("Last", "k", "v");                               // unchanged
    list.setValue("Added Associations", "a/b", "two.desktop;");    // a new group at the end
    list.removeKey("Default Applications", "c/d");
    ASSERT_TRUE(list.save());
    EXPECT_EQ(test::readFile(path),
              "[Default Applications]\r\na/b=two.desktop;\r\ne/f=new.desktop;\n\r\n[Last]\r\nk=v\n\n"
              "[Added Associations]\na/b=two.desktop;\n");
}

}  // namespace
