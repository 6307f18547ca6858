// The X11 codec against byte fixtures: requests as the server must see them, and the
// setup, reply and error decoding with its failure texts.
#include "osctl/x11/wire.h"

#include <cstring>
#include <gtest/gtest.h>

namespace osctl::x11 {
namespace {

// The fixtures are written little-endian, as the client sends on these machines.
static_assert(std::endian::native == std::endian::little);

Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

Bytes with_u32(Bytes b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
}

TEST(X11Requests, AreEncodedFieldByField) {
    EXPECT_EQ(encode_intern_atom("WM_CLASS", OnlyIfExists::no),
              B({16, 0, 4, 0, 8, 0, 0, 0, 'W', 'M', '_', 'C', 'L', 'A', 'S', 'S'}));
    EXPECT_EQ(
        encode_intern_atom("UTF8_STRING", OnlyIfExists::yes),
        B({16, 1, 5, 0, 11, 0, 0, 0, 'U', 'T', 'F', '8', '_', 'S', 'T', 'R', 'I', 'N', 'G', 0}));
    EXPECT_EQ(encode_get_property({.window = 0x01020304,
                                   .property = 67,
                                   .type = 31,
                                   .long_offset = 0,
                                   .long_length = 1024,
                                   .delete_property = false}),
              B({20, 0, 6, 0, 4, 3, 2, 1, 67, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}));
    EXPECT_EQ(encode_get_input_focus(), B({43, 0, 1, 0}));
}

TEST(X11Requests, ClientMessageGoesToTheRootWithBothSubstructureMasks) {
    const ClientMessage message{.window = 0x00400001, .type = 300, .data = {2, 0, 0, 0, 7}};
    const Bytes got =
        encode_send_client_message(0x100, false, substructure_notify_and_redirect, message);
    Bytes want = B({25, 0,  11,   0, 0,  1, 0, 0, 0, 0, 0x18, 0, // propagate false, root, mask
                    33, 32, 0,    0,              // ClientMessage, format 32, sequence 0
                    1,  0,  0x40, 0, 44, 1, 0, 0, // window, type
                    2,  0,  0,    0, 0,  0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 7, 0, 0, 0});
    EXPECT_EQ(got, want);
}

TEST(X11Requests, ConfigureCarriesExactlyPositionAndSize) {
    const Bytes got =
        encode_configure_window(0x00400001, {.x = -5, .y = 30, .width = 684, .height = 0xFFFFFFFF});
    EXPECT_EQ(got, B({12,   0,    7,  0, 1, 0, 0x40, 0, 0x0F, 0, 0,    0,    0xFB, 0xFF,
                      0xFF, 0xFF, 30, 0, 0, 0, 0xAC, 2, 0,    0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(X11Setup, RequestAnnouncesByteOrderVersionAndPaddedAuthority) {
    EXPECT_EQ(encode_setup_request({}), B({'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes got = encode_setup_request({"MIT-MAGIC-COOKIE-1", B({1, 2, 3, 4, 5})});
    ASSERT_EQ(got.size(), 12u + 20 + 8);
    EXPECT_EQ(got[6], 18);
    EXPECT_EQ(got[8], 5);
    EXPECT_EQ(std::string(got.begin() + 12, got.begin() + 30), "MIT-MAGIC-COOKIE-1");
    EXPECT_EQ(Bytes(got.begin() + 32, got.end()), B({1, 2, 3, 4, 5, 0, 0, 0}));
}

Bytes refusal(std::uint8_t status, std::initializer_list<int> reason_bytes) {
    Bytes reason = B(reason_bytes);
    Bytes out = B({status, status == 0 ? static_cast<int>(reason.size()) : 0, 11, 0, 0, 0, 0, 0});
    reason.resize((reason.size() + 3) / 4 * 4);
    out[6] = static_cast<std::uint8_t>(reason.size() / 4);
    out.insert(out.end(), reason.begin(), reason.end());
    return out;
}

TEST(X11Setup, RefusalsCarryTheServersReason) {
    struct Case {
        const char* name;
        Bytes reply;
        std::string text;
    } cases[] = {
        {"setup", refusal(0, {'N', 'o', ' ', 'w', 'a', 'y'}), "X11 setup failed: 'No way'"},
        {"authentication", refusal(2, {'b', 'a', 'd', ' ', 'c', 'o', 'o', 'k', 'i', 'e'}),
         "X11 authentication failed: 'bad cookie'"},
        {"not utf8", refusal(0, {'a', 0xFF, 0}),
         "X11 setup failed: [97, 255, 0] [message is not utf8]"},
        {"authentication not utf8", refusal(2, {0xC3, 0x28, 'x', 'y', 'z'}),
         "X11 authentication failed: [195, 40, 120, 121, 122] [message is not utf8]"},
        {"empty reason", refusal(0, {}), "X11 setup failed: ''"},
        {"reason longer than the reply", B({0, 9, 11, 0, 0, 0, 1, 0, 'a', 'b', 'c', 'd'}),
         "Insufficient data was provided"},
        {"unknown status", B({7, 0, 11, 0, 0, 0, 0, 0}),
         "A value could not be parsed into an enumeration"},
    };
    for (const auto& c : cases) {
        auto setup = decode_setup_reply(c.reply);
        ASSERT_FALSE(setup.has_value()) << c.name;
        EXPECT_EQ(setup.error(), c.text) << c.name;
    }
}

// A minimal accepted setup: no vendor, no formats, one screen without depths.
Bytes accepted(std::uint8_t screens_declared, std::size_t screens_present) {
    Bytes body(32);
    body = with_u32(body, 4, 0x00200000); // resource-id base
    body = with_u32(body, 8, 0x001FFFFF); // resource-id mask
    body[18] = 0xFF;                      // maximum request length
    body[20] = screens_declared;
    for (std::size_t s = 0; s < screens_present; ++s) {
        Bytes screen(40);
        screen = with_u32(screen, 0, 0x100 + static_cast<std::uint32_t>(s));
        screen[20] = 0x00, screen[21] = 0x05; // width 1280
        screen[22] = 0x20, screen[23] = 0x03; // height 800
        body.insert(body.end(), screen.begin(), screen.end());
    }
    Bytes out = B({1, 0, 11, 0, 0, 0, static_cast<int>(body.size() / 4), 0});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(X11Setup, AcceptedSetupGivesScreensAndIdMask) {
    auto setup = decode_setup_reply(accepted(2, 2));
    ASSERT_TRUE(setup.has_value()) << setup.error();
    EXPECT_EQ(setup->resource_id_mask, 0x001FFFFFu);
    ASSERT_EQ(setup->screens.size(), 2u);
    EXPECT_EQ(setup->screens[1].root, 0x101u);
    EXPECT_EQ(setup->screens[0].width_px, 1280);
    EXPECT_EQ(setup->screens[0].height_px, 800);
    EXPECT_EQ(setup_reply_size(std::span<const std::uint8_t, 8>(accepted(2, 2).data(), 8)),
              8u + 32 + 80);
}

TEST(X11Setup, AScreenListLongerThanTheReplyIsInsufficientData) {
    auto setup = decode_setup_reply(accepted(3, 2));
    ASSERT_FALSE(setup.has_value());
    EXPECT_EQ(setup.error(), "Insufficient data was provided");
}

std::array<std::uint8_t, 32> header_of(const Bytes& b) {
    std::array<std::uint8_t, 32> h{};
    std::copy(b.begin(), b.begin() + 32, h.begin());
    return h;
}

TEST(X11Packets, KindsSequencesAndBodySizes) {
    Bytes reply(32);
    reply[0] = 1, reply[2] = 0x34, reply[3] = 0x12;
    reply = with_u32(reply, 4, 3);
    auto h = decode_packet_header(header_of(reply));
    EXPECT_EQ(h.kind, PacketKind::reply);
    EXPECT_EQ(h.sequence, 0x1234);
    EXPECT_EQ(h.body_size, 12u);

    Bytes generic(32);
    generic[0] = 35 | 0x80;
    generic = with_u32(generic, 4, 2);
    h = decode_packet_header(header_of(generic));
    EXPECT_EQ(h.kind, PacketKind::event);
    EXPECT_EQ(h.body_size, 8u);

    Bytes event(32);
    event[0] = 28; // PropertyNotify: no body, whatever bytes 4..8 hold
    event = with_u32(event, 4, 99);
    EXPECT_EQ(decode_packet_header(header_of(event)).body_size, 0u);
}

TEST(X11Packets, OnlyTheAnswerToTheAwaitedRequestIsKept) {
    struct Case {
        PacketKind kind;
        std::uint16_t sequence;
        Disposition want;
    } cases[] = {
        {PacketKind::reply, 9, Disposition::the_reply},
        {PacketKind::error, 9, Disposition::the_error},
        {PacketKind::error, 8, Disposition::dropped}, // an unchecked request's error
        {PacketKind::reply, 8, Disposition::dropped},
        {PacketKind::event, 9, Disposition::dropped},
    };
    for (const auto& c : cases)
        EXPECT_EQ(disposition({c.kind, c.sequence, 0}, 9), c.want)
            << static_cast<int>(c.kind) << " " << c.sequence;
}

TEST(X11Packets, ErrorDescriptionNamesKindCodesAndRequest) {
    Bytes error(32);
    error[1] = 5, error[2] = 7;
    error = with_u32(error, 4, 0xDEAD);
    error[10] = 20;
    EXPECT_EQ(describe_error(header_of(error)),
              "X11 error Atom (error code 5, sequence 7, bad value 57005, major opcode 20, "
              "minor opcode 0, extension none, request GetProperty)");
    error[1] = 200, error[10] = 140;
    EXPECT_EQ(describe_error(header_of(error)),
              "X11 error Unknown (error code 200, sequence 7, bad value 57005, major opcode 140, "
              "minor opcode 0, extension none, request unknown)");
}

Reply property(std::uint8_t format, std::uint32_t units, Bytes body, std::uint64_t body_size) {
    Reply r;
    r.header[0] = 1;
    r.header[1] = format;
    std::uint32_t type = 33;
    std::memcpy(r.header.data() + 8, &type, 4);
    std::memcpy(r.header.data() + 16, &units, 4);
    r.body = std::move(body);
    r.body_size = body_size;
    return r;
}

TEST(X11Packets, PropertyValueIsCutAtTheLimitAndMustFitTheReply) {
    auto got = decode_get_property_reply(property(32, 2, B({1, 0, 0, 0, 2, 0, 0, 0}), 8), 4096);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->format, 32);
    EXPECT_EQ(got->type, 33u);
    EXPECT_EQ(got->value, B({1, 0, 0, 0, 2, 0, 0, 0}));

    got = decode_get_property_reply(property(8, 6000, Bytes(4096, 'a'), 6000), 4096);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->value.size(), 4096u);

    got = decode_get_property_reply(property(16, 3, B({1, 0, 2, 0, 3, 0, 0, 0}), 8), 4096);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->value.size(), 6u);

    auto short_reply = decode_get_property_reply(property(32, 3, B({1, 0, 0, 0}), 4), 4096);
    ASSERT_FALSE(short_reply.has_value());
    EXPECT_EQ(short_reply.error(), "Insufficient data was provided");

    got = decode_get_property_reply(property(0, 0, {}, 0), 4096);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->format, 0);
    EXPECT_TRUE(got->value.empty());
}

} // namespace
} // namespace osctl::x11
