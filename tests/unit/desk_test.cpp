// Desk routes from pages: what survives sanitising, and the navigation script built
// from it.
#include "app/desk/desk_route.h"

#include <gtest/gtest.h>

namespace {

struct RouteCase {
    const char* name;
    const char* route;
    const char* sanitised;
};

void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.name;
}

class DeskRouteSanitising : public testing::TestWithParam<RouteCase> {};

TEST_P(DeskRouteSanitising, KeepsOnlyAHarmlessPath) {
    EXPECT_EQ(varnoth::sanitise_desk_route(GetParam().route), GetParam().sanitised);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeskRouteSanitising,
    testing::Values(RouteCase{"desk_prefix", "/app/sales-order/SO-1", "sales-order/SO-1"},
                    RouteCase{"prefix_repeated", "/app//app/x", "x"},
                    RouteCase{"prefix_then_plain_app", "/app/app/x", "app/x"},
                    RouteCase{"no_leading_slash", "app/x", "app/x"},
                    RouteCase{"slashes_before_app", "//app/x", "app/x"},
                    RouteCase{"app_without_final_slash", "/app", "app"},
                    RouteCase{"blank_first_keeps_prefix", " /app/x", "/app/x"},
                    RouteCase{"query_and_fragment", "x?y=1#z", "xy1z"},
                    RouteCase{"script_breakout", "x');alert(\"1\")//\\", "xalert1//"},
                    RouteCase{"markup_and_newlines", "</script>\n\u2028a`b${c}", "/scriptabc"},
                    RouteCase{"accented_letters_and_digits", "Émission/2024", "Émission/2024"},
                    RouteCase{"combining_accent_dropped", "e\u0301te", "ete"},
                    RouteCase{"other_scripts_and_numbers", "中文/٣/Ⅻ/²", "中文/٣/Ⅻ/²"},
                    RouteCase{"symbols_and_emoji", "a+b.c,d\u00a0\U0001F600e", "abcde"},
                    RouteCase{"ill_formed_utf8", "a\xff\xc3(b", "ab"}, RouteCase{"empty", "", ""},
                    RouteCase{"prefix_only", "/app/", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeskNavigationScript, PutsTheRouteInAllThreePlaces) {
    EXPECT_EQ(varnoth::desk_navigation_script("sales-order/SO-1"),
              "try{ (window.frappe&&frappe.set_route)?frappe.set_route('sales-order/SO-1'):"
              "(window.location.href='/app/sales-order/SO-1'); }catch(e){ "
              "window.location.href='/app/sales-order/SO-1'; }");
    EXPECT_EQ(varnoth::desk_navigation_script(""),
              "try{ (window.frappe&&frappe.set_route)?frappe.set_route(''):"
              "(window.location.href='/app/'); }catch(e){ window.location.href='/app/'; }");
}

} // namespace
