/*
 * Builds and queries the category table that maps file names to categories. buildFileCategories
 * appends one category per FileCategoryIndex value, so table.at(index) finds each category by its
 * enum, and then fills the fixed ones from FixedLists through addExtension. matchCategory tests a
 * name against one category, by extension for kind Extension or by folder plus name for kind
 * FullPath, and takes the extension from extensionOf. Every comparison of entries ignores case.
 */
#include "core/file_categories.h"

#include <initializer_list>
#include <string>

#include "core/text_case.h"

namespace {

struct FixedList {
    std::int32_t category;
    std::initializer_list<const char16_t*> extensions;
};

// Fixed entries per category. The "*" entry makes CategoryOtherFiles match every name.
const FixedList FixedLists[] = {
    {CategoryArchives, {u"rar", u"zip", u"7z", u"cab"}},
    {CategoryPrograms, {u"exe", u"bat", u"com", u"cmd", u"scr"}},
    {CategoryImages, {u"bmp", u"jpg", u"png", u"gif", u"jp2"}},
    {CategoryVideos,
     {u"avi", u"asf", u"wmv", u"mpg", u"vob", u"mov", u"viv", u"ogm", u"mkv", u"rm", u"3gp", u"mp4", u"flv", u"vro",
      u"mpeg"}},
    {CategoryWebPages,
     {u"htm", u"html", u"shtml", u"phtml", u"mht", u"chm", u"hlp", u"php", u"asp", u"xml", u"idb", u"dhtml", u"swf"}},
    {CategoryOtherFiles, {u"*"}},
    // Station lists come as PLS as often as M3U on Linux.
    {CategoryPlayListFiles, {u"cue", u"m3u", u"pls"}},
};

}  // namespace

FileCategoryTable& fileCategories() {
    static FileCategoryTable table;
    return table;
}

FileCategory* addCategory(FileCategoryTable& table) {
    FileCategory* category = table.categories.appendNew();
    // categoryCount is kept equal to the array's count after each append.
    table.categoryCount = table.categories.count;
    return category;
}

bool hasExtension(const FileCategory* category, const char16_t* extension) {
    if (!category || !extension) return false;
    for (TextBuffer* entry : category->extensions) {
        if (entry && compareIgnoringCase(entry->c_str(), extension) == 0) return true;
    }
    return false;
}

bool addExtension(FileCategory* category, const char16_t* extension) {
    if (!category || !extension) return false;
    // A duplicate counts as success without adding a second entry.
    if (hasExtension(category, extension)) return true;
    TextBuffer* entry = category->extensions.appendNew();
    if (!entry) return false;
    entry->assign(extension);
    return true;
}

void clearExtensions(FileCategory* category) {
    if (category) category->extensions.freeAll();
}

void buildFileCategories(FileCategoryTable& table) {
    table.categories.freeAll();
    table.categoryCount = 0;
    // Appends one category per index, in index order, so the enum values address them.
    for (std::int32_t i = 0; i < FileCategoryCount; ++i) addCategory(table);
    for (const FixedList& list : FixedLists) {
        for (const char16_t* extension : list.extensions) addExtension(table.at(list.category), extension);
    }
    // CategoryNowPlaying gets no fixed entries, so it matches nothing until entries are added.
    if (FileCategory* nowPlaying = table.at(CategoryNowPlaying)) nowPlaying->kind = CategoryKind::FullPath;
}

const char16_t* extensionOf(const char16_t* name) {
    if (!name) return u"";
    const char16_t* start = name;
    const char16_t* dot = nullptr;
    // Each '/' starts a new component and forgets any dot seen before it, and a dot at a
    // component's first position is skipped. "dir/a.tar.gz" gives "gz" and "a." gives the empty
    // text. The result points into name.
    for (const char16_t* at = name; *at; ++at) {
        if (*at == u'/') {
            start = at + 1;
            dot = nullptr;
        } else if (*at == u'.' && at != start) {
            dot = at;
        }
    }
    return dot ? dot + 1 : u"";
}

bool matchCategory(const FileCategory* category, const char16_t* name, const char16_t* folder) {
    if (!category || !name || category->extensions.count == 0) return false;
    std::u16string fullPath;
    // The full path is built only for kind FullPath with a folder. A '/' is added unless the
    // folder is empty or already ends in one, so "/music" and "x.mp3" give "/music/x.mp3".
    if (category->kind == CategoryKind::FullPath && folder) {
        fullPath = folder;
        if (!fullPath.empty() && fullPath.back() != u'/') fullPath.push_back(u'/');
        fullPath += name;
    }
    const char16_t* extension = extensionOf(name);
    for (TextBuffer* entry : category->extensions) {
        if (!entry) continue;
        // A wildcard entry matches whatever the kind, even for a FullPath category given no
        // folder.
        if (entry->empty() || entry->view() == u"*") return true;
        if (category->kind == CategoryKind::Extension) {
            // A name without an extension is never matched by a named entry.
            if (*extension && compareIgnoringCase(entry->c_str(), extension) == 0) return true;
        } else if (folder && compareIgnoringCase(entry->c_str(), fullPath.c_str()) == 0) {
            return true;
        }
    }
    return false;
}
