// The application context as start-up assembles it.
#include "app/app_context.h"
#include "embedded_assets.h"

#include <gtest/gtest.h>

namespace {

TEST(AppContext, HoldsTheRecordPackageIconAndPages) {
    auto context = varnoth::make_app_context(varnoth::generated::embedded_pages());
    ASSERT_TRUE(context) << context.error();
    const auto& record = context->record;
    EXPECT_EQ(record.product_name, "Varnoth");
    EXPECT_EQ(record.version, "1.0.19");
    EXPECT_EQ(record.identifier, "net.devazidud.desktop");
    EXPECT_TRUE(record.windows.empty());
    EXPECT_EQ(record.security.content_security_policy.size(), 172u);
    EXPECT_FALSE(record.security.development_policy);
    EXPECT_FALSE(record.security.keep_policy_as_written);
    EXPECT_FALSE(record.security.freeze_prototype);
    EXPECT_TRUE(record.global_page_api);
    EXPECT_FALSE(record.toolkit_app_id);
    EXPECT_EQ(record.frontend_dist, "../dist");
    EXPECT_EQ(record.bundle_icons.size(), 5u);

    const auto& package = context->package;
    EXPECT_EQ(package.name, "Varnoth");
    EXPECT_EQ(package.version, (shell::SemVer{1, 0, 19, "", ""}));
    EXPECT_EQ(package.authors, "Brelun IA");
    EXPECT_EQ(package.description, "Brelun ERP \u2014 Native desktop app");
    EXPECT_EQ(package.description.size(), 33u);
    EXPECT_EQ(package.package_name, "brelun-app");

    EXPECT_FALSE(context->app_icon);
    EXPECT_FALSE(context->tray_icon);
    ASSERT_TRUE(context->default_window_icon);
    // The icon refers to the constant pixels; nothing is copied.
    EXPECT_EQ(context->default_window_icon->pixels, varnoth::generated::default_window_icon_rgba);
    EXPECT_EQ(context->default_window_icon->width, 32);
    ASSERT_TRUE(context->pages);
    EXPECT_EQ(context->pages->pages.data(), varnoth::generated::embedded_pages().pages.data());
    ASSERT_TRUE(context->access);
}

} // namespace
