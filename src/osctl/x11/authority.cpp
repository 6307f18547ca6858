// Authority-file lookup: which host name or address the file lists the display under.
#include "osctl/x11/authority.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace osctl::x11 {
namespace {

struct XauthDeleter {
    void operator()(Xauth* auth) const { XauDisposeAuth(auth); }
};

bool is_loopback(const PeerAddress& peer) {
    if (peer.family == PeerAddress::Family::ipv4) return peer.address[0] == 127;
    if (peer.family == PeerAddress::Family::ipv6) {
        static constexpr std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0, 0, 0, 1};
        return peer.address == loopback;
    }
    return false;
}

} // namespace

AuthInfo authority_for(const PeerAddress& peer, unsigned display) {
    static const char* const cookie_name = "MIT-MAGIC-COOKIE-1";
    char* types[] = {const_cast<char*>(cookie_name)};
    const int type_lengths[] = {static_cast<int>(std::strlen(cookie_name))};

    // Local connections (and TCP to the loopback address) are filed under the host name.
    unsigned short family = FamilyLocal;
    std::string address;
    PeerAddress remote = peer;
    if (remote.family == PeerAddress::Family::ipv6) {
        static constexpr std::array<std::uint8_t, 12> v4_mapped{0, 0, 0, 0, 0,    0,
                                                                0, 0, 0, 0, 0xff, 0xff};
        if (std::equal(v4_mapped.begin(), v4_mapped.end(), remote.address.begin())) {
            remote.family = PeerAddress::Family::ipv4;
            std::memmove(remote.address.data(), remote.address.data() + 12, 4);
        }
    }
    if (remote.family == PeerAddress::Family::local || is_loopback(remote)) {
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) == 0) address = host;
    } else if (remote.family == PeerAddress::Family::ipv4) {
        family = FamilyInternet;
        address.assign(reinterpret_cast<const char*>(remote.address.data()), 4);
    } else {
        family = FamilyInternet6;
        address.assign(reinterpret_cast<const char*>(remote.address.data()), 16);
    }
    const std::string number = std::to_string(display);

    std::unique_ptr<Xauth, XauthDeleter> entry(XauGetBestAuthByAddr(
        family, static_cast<unsigned short>(address.size()), address.data(),
        static_cast<unsigned short>(number.size()), number.data(), 1, types, type_lengths));
    AuthInfo out;
    if (!entry) return out;
    out.name.assign(entry->name, entry->name_length);
    out.data.assign(reinterpret_cast<const std::uint8_t*>(entry->data),
                    reinterpret_cast<const std::uint8_t*>(entry->data) + entry->data_length);
    return out;
}

} // namespace osctl::x11
