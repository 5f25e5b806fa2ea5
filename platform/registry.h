// A small persistent registry: keys with typed values under the two root keys
// the program uses, kept in one file of the user's configuration folder
// ($XDG_CONFIG_HOME/quelmor/registry, default ~/.config/quelmor/registry) and
// rewritten atomically after every change. Key and value names compare
// ignoring case. Safe to call from any thread.
#pragma once

#include <string>

#include "platform/win_types.h"

using HKEY = std::uintptr_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Parents are a root key or an open key; sub-key paths use '\'.
LONG RegOpenKeyExW(HKEY parent, const char16_t* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyExW(HKEY parent, const char16_t* subKey, DWORD access, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

// data null: *size receives the bytes needed. A too small buffer gives
// ERROR_MORE_DATA with *size set. A null or empty name is the default value.
LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY key, const char16_t* name);

// Fails with ERROR_ACCESS_DENIED while the key has sub-keys, and with
// ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegDeleteKeyW(HKEY parent, const char16_t* subKey);

// Sub-key number `index` (in name order); *nameUnits holds the buffer size in
// units on entry and the name's length on return.
LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameUnits);

// Tests give the registry a folder of their own; the store is reloaded from
// there. An empty folder returns to the user's configuration folder.
void setRegistryFolder(const std::string& folder);
// The file the registry is saved to.
std::string registryFilePath();
