// Walking the entries of one folder, in the order the file system gives them.
// "." and ".." are passed through, as the callers expect to skip them. A name
// starting with '.' is a hidden entry.
#pragma once

#include <memory>
#include <string>

struct FolderEntry {
    std::u16string name;
    bool directory = false;
    bool hidden = false;
};

class DirectoryListing {
public:
    DirectoryListing();
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // False when the folder cannot be read.
    bool open(const std::u16string& folder);
    // False at the end of the folder.
    bool next(FolderEntry& entry);
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};
