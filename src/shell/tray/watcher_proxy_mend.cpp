// Rewriting the indicator library's references to g_dbus_proxy_new.
#include "shell/tray/watcher_proxy_mend.h"

#include "shell/glib_ptr.h"

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <gio/gio.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace shell {
namespace {

// Runs on the GUI thread, in the library's callbacks; nothing here throws.
void proxy_new_with_a_bus(GDBusConnection* connection, GDBusProxyFlags flags,
                          GDBusInterfaceInfo* info, const gchar* name, const gchar* object_path,
                          const gchar* interface_name, GCancellable* cancellable,
                          GAsyncReadyCallback callback, gpointer user_data) noexcept {
    GRef<GDBusConnection> session;
    if (!connection) {
        // The process's shared session connection, which the library's own request is
        // about to hand it: the name watch that called in here has it ready already.
        session =
            GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        connection = session.get();
    }
    g_dbus_proxy_new(connection, flags, info, name, object_path, interface_name, cancellable,
                     callback, user_data);
}

// The loader keeps the dynamic section's addresses relocated on some systems and as
// offsets from the load address on others.
template <typename T> T* at(const link_map* library, ElfW(Addr) address) {
    if (address < library->l_addr) address += library->l_addr;
    return reinterpret_cast<T*>(address);
}

struct RelocationTable {
    const ElfW(Rela) * entries = nullptr;
    size_t size = 0; // in bytes
};

#if defined(__x86_64__)
constexpr auto kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr auto kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr auto kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr auto kGlobalData = R_AARCH64_GLOB_DAT;
#else
// Relocation types not known here: no slot matches, and the library is used as it is.
constexpr unsigned kJumpSlot = ~0u;
constexpr unsigned kGlobalData = ~0u;
#endif

// Whether `address` lies in the part of the library that the loader made read-only once
// it had relocated it.
bool in_relocated_read_only(const link_map* library, const void* address) {
    struct Search {
        const link_map* library;
        uintptr_t address;
        bool found;
    } search{library, reinterpret_cast<uintptr_t>(address), false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_addr != s->library->l_addr) return 0;
            const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_GNU_RELRO) continue;
                // Whole pages only, as the loader protects them: a last partial page
                // stays writable.
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                const uintptr_t end = (start + segment.p_memsz) & ~(page - 1);
                if (s->address >= (start & ~(page - 1)) && s->address < end) s->found = true;
            }
            return 1;
        },
        &search);
    return search.found;
}

// Writes `value` into the slot, whose page the loader may have made read-only, and gives
// the page its protection back.
bool write_slot(const link_map* library, void** slot, void* value) {
    const auto page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(slot) & ~(page_size - 1));
    const int protection =
        in_relocated_read_only(library, slot) ? PROT_READ : PROT_READ | PROT_WRITE;
    if (mprotect(page, page_size, PROT_READ | PROT_WRITE) != 0) return false;
    *slot = value;
    mprotect(page, page_size, protection);
    return true;
}

} // namespace

bool mend_watcher_proxy(void* handle) {
    link_map* library = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 || !library || !library->l_ld)
        return false;
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    RelocationTable tables[2];
    for (const ElfW(Dyn)* entry = library->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB:
            symbols = at<const ElfW(Sym)>(library, entry->d_un.d_ptr);
            break;
        case DT_STRTAB:
            names = at<const char>(library, entry->d_un.d_ptr);
            break;
        case DT_JMPREL:
            tables[0].entries = at<const ElfW(Rela)>(library, entry->d_un.d_ptr);
            break;
        case DT_PLTRELSZ:
            tables[0].size = entry->d_un.d_val;
            break;
        case DT_RELA:
            tables[1].entries = at<const ElfW(Rela)>(library, entry->d_un.d_ptr);
            break;
        case DT_RELASZ:
            tables[1].size = entry->d_un.d_val;
            break;
        default:
            break;
        }
    }
    if (!symbols || !names) return false;
    bool mended = false;
    for (const auto& table : tables) {
        if (!table.entries) continue;
        for (size_t i = 0; i < table.size / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& relocation = table.entries[i];
            const auto type = ELF64_R_TYPE(relocation.r_info);
            if (type != kJumpSlot && type != kGlobalData) continue;
            const ElfW(Sym)& symbol = symbols[ELF64_R_SYM(relocation.r_info)];
            if (std::strcmp(names + symbol.st_name, "g_dbus_proxy_new") != 0) continue;
            auto** slot = reinterpret_cast<void**>(library->l_addr + relocation.r_offset);
            if (!write_slot(library, slot, reinterpret_cast<void*>(&proxy_new_with_a_bus)))
                return false;
            mended = true;
        }
    }
    return mended;
}

} // namespace shell
