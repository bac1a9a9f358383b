// Static checks of the module this build made (the i686 product or its x86_64 twin): machine,
// export table, imported DLLs, and the dialog template as the host's loader finds it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/module.h"

namespace {

struct Product {
    const char* name;
    const char* path;  // relative to this program's folder
    uint16_t machine;
};

// The bytes of a PE file with its sections, read by hand rather than through the loader.
class PeFile {
  public:
    // Reads the whole file. A file shorter than a DOS header leaves the offsets at zero and Loaded
    // false.
    explicit PeFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return;
        const auto& dos = At<IMAGE_DOS_HEADER>(0);
        // e_lfanew points at the 4-byte PE signature, and the file header follows it.
        nt_ = dos.e_lfanew;
        const auto& file = At<IMAGE_FILE_HEADER>(nt_ + 4);
        // The section table starts after the optional header, whose size the file header gives.
        sections_ = nt_ + 4 + sizeof(IMAGE_FILE_HEADER) + file.SizeOfOptionalHeader;
        section_count_ = file.NumberOfSections;
    }

    // Any file over 1024 bytes counts as loaded; a missing file reads as zero bytes.
    bool Loaded() const { return bytes_.size() > 1024; }
    uint32_t Signature() const { return At<uint32_t>(nt_); }
    const IMAGE_FILE_HEADER& FileHeader() const { return At<IMAGE_FILE_HEADER>(nt_ + 4); }

    // The data directories sit at different offsets in PE32 and PE32+, so the optional header's
    // magic chooses the layout.
    IMAGE_DATA_DIRECTORY Directory(int index) const {
        const size_t optional = nt_ + 4 + sizeof(IMAGE_FILE_HEADER);
        if (At<uint16_t>(optional) == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            return At<IMAGE_OPTIONAL_HEADER64>(optional).DataDirectory[index];
        }
        return At<IMAGE_OPTIONAL_HEADER32>(optional).DataDirectory[index];
    }

    // File offset of a relative virtual address.
    size_t Offset(uint32_t rva) const {
        for (int i = 0; i < section_count_; ++i) {
            const auto& s = At<IMAGE_SECTION_HEADER>(sections_ + i * sizeof(IMAGE_SECTION_HEADER));
            // Only the section's raw size is checked. For example, rva 0x2010 in a section at
            // 0x2000 whose raw data starts at 0x800 maps to offset 0x810.
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
                return rva - s.VirtualAddress + s.PointerToRawData;
            }
        }
        throw std::out_of_range("address outside every section");
    }

    template <typename T>
    const T& At(size_t offset) const {
        // Throws out_of_range when a T at offset would extend past the bytes read.
        if (offset + sizeof(T) > bytes_.size()) throw std::out_of_range("read past the file");
        return *reinterpret_cast<const T*>(bytes_.data() + offset);
    }

    std::string Text(uint32_t rva) const {
        const size_t at = Offset(rva);
        // strnlen stops at the end of the file, so text without a terminator ends there.
        return std::string(bytes_.data() + at, strnlen(bytes_.data() + at, bytes_.size() - at));
    }

  private:
    std::vector<char> bytes_;
    size_t nt_ = 0;
    size_t sections_ = 0;
    int section_count_ = 0;
};

class Products : public ::testing::TestWithParam<Product> {
  protected:
    std::string Path() const { return ProgramDir() + GetParam().path; }
};

TEST_P(Products, IsADllForItsMachine) {
    const PeFile pe(Path());
    ASSERT_TRUE(pe.Loaded()) << Path();
    // The value must be the "PE\0\0" signature.
    EXPECT_EQ(pe.Signature(), uint32_t{IMAGE_NT_SIGNATURE});
    EXPECT_EQ(pe.FileHeader().Machine, GetParam().machine);
    EXPECT_TRUE(pe.FileHeader().Characteristics & IMAGE_FILE_DLL);
}

// Exactly one function and one name, and that name's ordinal is Base plus its index; for example,
// Base 1 and index 0 give ordinal 1.
TEST_P(Products, ExportsOnlyTheTableAtOrdinalOne) {
    const PeFile pe(Path());
    ASSERT_TRUE(pe.Loaded()) << Path();
    const auto& exports = pe.At<IMAGE_EXPORT_DIRECTORY>(
        pe.Offset(pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress));
    ASSERT_EQ(exports.NumberOfFunctions, 1u);
    ASSERT_EQ(exports.NumberOfNames, 1u);
    // AddressOfNames is an RVA to an array of name RVAs; the first element is read, then its text.
    EXPECT_EQ(pe.Text(pe.At<uint32_t>(pe.Offset(exports.AddressOfNames))), "GetInputPluginTable");
    const uint16_t index = pe.At<uint16_t>(pe.Offset(exports.AddressOfNameOrdinals));
    EXPECT_EQ(exports.Base + index, 1u);
}

// A user has the system DLLs only: no C++ runtime, libgcc or winpthread DLL may be needed.
TEST_P(Products, ImportsSystemDllsOnly) {
    const PeFile pe(Path());
    ASSERT_TRUE(pe.Loaded()) << Path();
    std::set<std::string> names;
    // The import descriptors form an array that ends with one whose Name is 0.
    size_t at = pe.Offset(pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    for (;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto& d = pe.At<IMAGE_IMPORT_DESCRIPTOR>(at);
        if (d.Name == 0) break;
        std::string name = pe.Text(d.Name);
        // Uppercased because the case of names in an import table varies.
        for (char& c : name) c = char(toupper(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    // A set comparison: exactly these four DLLs, with repeats collapsed.
    EXPECT_EQ(names,
              (std::set<std::string>{"KERNEL32.DLL", "MSVCRT.DLL", "SHLWAPI.DLL", "USER32.DLL"}));
}

// MYDLG in the standard template form, built from the dialog's tables.
std::vector<uint8_t> ExpectedTemplate() {
    // Built as little-endian words and dwords in the standard dialog template layout.
    std::vector<uint8_t> t;
    const auto word = [&](uint16_t w) {
        t.push_back(uint8_t(w));
        t.push_back(uint8_t(w >> 8));
    };
    const auto dword = [&](uint32_t d) {
        word(uint16_t(d));
        word(uint16_t(d >> 16));
    };
    // Writes UTF-16 code units followed by a terminating 0.
    const auto text = [&](const char16_t* s) {
        for (; *s != 0; ++s) word(*s);
        word(0);
    };
    dword(0x80C800C4);  // WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_3DLOOK DS_SETFONT
    // Extended style 0, then the item count 8.
    dword(0);
    word(8);
    // Position and size in dialog units.
    for (int v : {0, 0, 140, 170}) word(uint16_t(v));
    word(0);  // no menu
    word(0);  // the standard dialog class
    text(u"Vesk HDR入力");
    // DS_SETFONT means a point size, here 9, then the font name follow the title.
    word(9);
    text(u"ＭＳ Ｐゴシック");
    struct Item {
        uint16_t cls;
        uint16_t id;
        int x, y, cx, cy;
        uint32_t style;
        const char16_t* text;
    };
    const Item items[] = {
        {0x0082, 0xFFFF, 10, 10, 76, 16, 0x50000000, u"上限(0.0は最大値)"},
        {0x0081, 103, 10, 25, 60, 16, 0x50810000, u"0.0"},
        {0x0082, 0xFFFF, 10, 50, 60, 16, 0x50000000, u"指数(乗数)"},
        {0x0081, 104, 10, 65, 60, 16, 0x50810000, u"0.4545"},
        {0x0082, 0xFFFF, 10, 90, 60, 16, 0x50000000, u"枚数"},
        {0x0081, 105, 10, 105, 60, 16, 0x50810000, u"60"},
        {0x0080, 1, 10, 130, 52, 16, 0x50010300, u"OK"},
        {0x0080, 2, 70, 130, 52, 16, 0x50010300, u"ｷｬﾝｾﾙ"},
    };
    for (const Item& item : items) {
        while (t.size() % 4 != 0) t.push_back(0);
        dword(item.style);
        // Extended style 0 for the item.
        dword(0);
        for (int v : {item.x, item.y, item.cx, item.cy}) word(uint16_t(v));
        word(item.id);
        // 0xFFFF says the next word is a class atom rather than a class name.
        word(0xFFFF);
        word(item.cls);
        text(item.text);
        word(0);  // no creation data
    }
    return t;
}

// Each of the three callbacks appends to the vector passed through the LONG_PTR argument, and
// returning TRUE continues the enumeration.
BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR out) {
    reinterpret_cast<std::vector<uintptr_t>*>(out)->push_back(uintptr_t(type));
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
    // An integer resource ID is recorded as "#", so only named resources show their names.
    reinterpret_cast<std::vector<std::string>*>(out)->push_back(IS_INTRESOURCE(name) ? "#" : name);
    return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
    reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
    return TRUE;
}

TEST_P(Products, HoldsOnlyTheDialogTemplate) {
    // Loaded as a data file, so its resources can be read without the module being loaded as code.
    HMODULE m = LoadLibraryExA(Path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr) << Path();
    std::vector<uintptr_t> types;
    std::vector<std::string> names;
    std::vector<WORD> languages;
    EnumResourceTypesA(m, CollectType, LONG_PTR(&types));
    EnumResourceNamesA(m, RT_DIALOG, CollectName, LONG_PTR(&names));
    EnumResourceLanguagesA(m, RT_DIALOG, "MYDLG", CollectLanguage, LONG_PTR(&languages));
    // The only resource type must be dialogs, with the one name MYDLG in US English.
    EXPECT_EQ(types, std::vector<uintptr_t>{uintptr_t(RT_DIALOG)});
    EXPECT_EQ(names, std::vector<std::string>{"MYDLG"});
    EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)});

    HRSRC found =
        FindResourceExA(m, RT_DIALOG, "MYDLG", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(m, found)));
    const std::vector<uint8_t> bytes(data, data + SizeofResource(m, found));
    const std::vector<uint8_t> expected = ExpectedTemplate();
    // The resource may be longer than the template, but every extra byte must be zero padding.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
    for (size_t i = expected.size(); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "padding";
    FreeLibrary(m);
}

// The module beside this program: the product in the i686 build, its twin in the x86_64 one.
std::vector<Product> Checked() {
    // Pointer size tells the two builds apart and picks the machine the module must declare.
    if (sizeof(void*) == 4) return {{"I686Product", "voravoz_orera.aui", IMAGE_FILE_MACHINE_I386}};
    return {{"X86_64Twin", "voravoz_orera.aui", IMAGE_FILE_MACHINE_AMD64}};
}

INSTANTIATE_TEST_SUITE_P(Module, Products, ::testing::ValuesIn(Checked()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
