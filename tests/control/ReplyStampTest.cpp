// Finding the top-level stamp of a reply without parsing it: only a member of the outermost object counts, text
// inside strings never does, and anything but a plain number there gives nothing (the reply is then compared whole).
#include "control/ReplyStamp.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

using namespace quorvanta;

TEST(ReplyStamp, FindsOnlyTheTopLevelMembersNumber)
{
    struct Case
    {
        const char *json;
        std::optional<double> value; // none: not found
        const char *text = nullptr;  // the bytes the value spans, when found
    };
    const Case cases[] = {
        {R"({"ok": true, "as_of": 1765526000.25, "holdings": []})", 1765526000.25, "1765526000.25"},
        {R"({"as_of":17,"ok":true})", 17, "17"},
        {"  {\n \"count\": 2,\n \"as_of\" :\t-1.5e3 }", -1500, "-1.5e3"},
        {R"({"holdings": [{"as_of": 1}], "as_of": 2})", 2, "2"},                       // a nested one is skipped
        {R"({"meta": {"as_of": 1, "x": [1, {"as_of": 3}]}, "as_of": 4})", 4, "4"},
        {R"({"note": "\"as_of\": 1, {[", "as_of": 5})", 5, "5"},                        // inside a string
        {R"({"price_as_of": 1, "as_of_x": 2, "as_of": 6})", 6, "6"},                    // other names
        {R"({"as_of": 1, "as_of": 2})", 1, "1"},                                        // the first counts
        {R"({"holdings": [], "totals": {}})", std::nullopt},
        {R"({"meta": {"as_of": 1}})", std::nullopt},
        {R"({"as_of": "1765526000"})", std::nullopt},
        {R"({"as_of": null})", std::nullopt},
        {R"({"as_of": 12abc})", std::nullopt},
        {R"({"as_of": 1.2.3})", std::nullopt},
        {R"([{"as_of": 1}])", std::nullopt},
        {R"("as_of": 1)", std::nullopt},
        {R"({"as_of": 1)", std::nullopt},                                              // cut short
        {R"({"as_of)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray json(c.json);
        const auto stamp = ReplyStamp::find(json, "as_of");
        ASSERT_EQ(stamp.has_value(), c.value.has_value());
        if (!stamp)
            continue;
        EXPECT_DOUBLE_EQ(stamp->value, *c.value);
        EXPECT_EQ(json.sliced(stamp->begin, stamp->end - stamp->begin), QByteArray(c.text));
    }
}
