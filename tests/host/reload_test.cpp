// The module unloaded and loaded again in one process, as a host that loads
// other libraries in between does: every load lands at a new address, and the
// range the module left is held by a mapping nobody may touch, so anything
// still pointing into the old image faults at once.
#include "module_fixture.h"

#include <QMetaType>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using hosttest::ModuleTest;

namespace {

struct TAddressRange {
    std::uintptr_t start = 0;
    std::size_t length = 0;
    bool overlaps(const TAddressRange &o) const { return start < o.start + o.length && o.start < start + length; }
};

std::string realPath(const char *path)
{
    char resolved[PATH_MAX];
    return path && *path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

// From the first to the last loadable segment of the loaded module, in whole pages.
TAddressRange moduleRange()
{
    struct Search {
        std::string path;
        TAddressRange range;
    } search{realPath(MODULE_LIBRARY_PATH), {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (realPath(info->dlpi_name) != s->path)
                return 0;
            std::uintptr_t low = UINTPTR_MAX, high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD)
                    continue;
                low = std::min<std::uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
                high = std::max<std::uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
            }
            const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
            low &= ~(page - 1);
            high = (high + page - 1) & ~(page - 1);
            s->range = {low, high - low};
            return 1;
        },
        &search);
    return search.range;
}

// Holds an address range with no access, so the next load goes elsewhere.
class TReservation {
public:
    explicit TReservation(const TAddressRange &range) : range_(range)
    {
        void *at = mmap(reinterpret_cast<void *>(range.start), range.length, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (at == MAP_FAILED)
            return;
        if (at != reinterpret_cast<void *>(range.start)) {
            // A kernel without MAP_FIXED_NOREPLACE takes the address as a hint only.
            munmap(at, range.length);
            return;
        }
        held_ = true;
    }
    ~TReservation()
    {
        if (held_)
            munmap(reinterpret_cast<void *>(range_.start), range_.length);
    }
    TReservation(const TReservation &) = delete;
    TReservation &operator=(const TReservation &) = delete;
    bool Held() const { return held_; }

private:
    TAddressRange range_;
    bool held_ = false;
};

// Custom types in Qt's process-wide type registry whose description lies in
// the module's image: after the unload they would describe unmapped memory.
QStringList typesRegisteredByTheModule()
{
    const std::string module = realPath(MODULE_LIBRARY_PATH);
    QStringList names;
    // Ids are handed out in order; a run of free ids ends the registry.
    for (int id = QMetaType::User, free = 0; free < 64; ++id) {
        if (!QMetaType::isRegistered(id)) {
            ++free;
            continue;
        }
        free = 0;
        const QMetaType type(id);
        Dl_info info{};
        if (dladdr(type.iface(), &info) && realPath(info.dli_fname) == module)
            names << QString::fromLatin1(type.name());
    }
    return names;
}

TEST_F(ModuleTest, HostReloadsTheModuleAtANewAddressThreeTimes)
{
    std::vector<TAddressRange> earlier;
    std::vector<std::unique_ptr<TReservation>> reserved;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (!handle) {
            ASSERT_NO_FATAL_FAILURE(load());
        }
        const TAddressRange range = moduleRange();
        ASSERT_GT(range.length, 0u);
        for (const TAddressRange &old : earlier)
            EXPECT_FALSE(range.overlaps(old)) << "loaded again over a range it left";

        connect();
        Ex_F_ManutencaoBrincos(0, false);
        EXPECT_STREQ(ModuleLastError(), "");
        QPointer<QDialog> browser = hooks->CurrentBrowser();
        ASSERT_TRUE(browser);
        EXPECT_TRUE(browser->isVisible());
        EXPECT_EQ(browser->windowTitle(), QStringLiteral("Consulta de Rastreabilidade"));
        EXPECT_TRUE(scripted.Messages().isEmpty());

        LibExit();
        exited = true;
        EXPECT_STREQ(ModuleLastError(), "");
        EXPECT_FALSE(browser) << "the browser outlived LibExit";
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("DBXConnection")));
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_EQ(typesRegisteredByTheModule(), QStringList());

        ASSERT_NO_FATAL_FAILURE(unload());
        auto reservation = std::make_unique<TReservation>(range);
        ASSERT_TRUE(reservation->Held()) << "the module's range was not free after the unload";
        reserved.push_back(std::move(reservation));
        earlier.push_back(range);
    }
}

} // namespace
