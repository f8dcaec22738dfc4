#include "data/StoreSettings.h"
#include "base/SettingsStore.h"
#include "support/TempTree.h"

using namespace pusla;
using namespace pusla::test;

namespace {

// pusla.conf's [Store] and the environment, and what the program makes of
// them; a password in the connection string is refused.
struct StoreCase
{
    const char *fileKind;
    const char *fileConninfo;
    const char *envKind;
    const char *envConninfo;
    StoreSettings::Kind kind;
    const char *conninfo;
    const char *problem; // a word of the problem; nullptr: none
};

class StoreSettingsTest : public ::testing::TestWithParam<StoreCase>
{
};

} // namespace

TEST_P(StoreSettingsTest, ReadsTheAdministratorsChoice)
{
    const StoreCase &c = GetParam();
    const TempTree tree;
    SettingsStore settings(tree.paths().configFolder);
    const QString app = QStringLiteral("pusla");
    if (c.fileKind)
        settings.saveSetting(app, QStringLiteral("Store"), QStringLiteral("kind"), QString::fromUtf8(c.fileKind));
    if (c.fileConninfo)
        settings.saveSetting(
            app, QStringLiteral("Store"), QStringLiteral("conninfo"), QString::fromUtf8(c.fileConninfo));
    QProcessEnvironment env;
    if (c.envKind)
        env.insert(QStringLiteral("PUSLA_STORE"), QString::fromUtf8(c.envKind));
    if (c.envConninfo)
        env.insert(QStringLiteral("PUSLA_STORE_CONNINFO"), QString::fromUtf8(c.envConninfo));

    const StoreSettings store = StoreSettings::read(settings, app, env);
    EXPECT_EQ(store.kind, c.kind);
    EXPECT_EQ(store.conninfo, QString::fromUtf8(c.conninfo));
    if (c.problem)
        EXPECT_TRUE(store.problem.contains(QString::fromUtf8(c.problem))) << store.problem.toStdString();
    else
        EXPECT_TRUE(store.problem.isEmpty()) << store.problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Choices, StoreSettingsTest,
    ::testing::Values(StoreCase {nullptr, nullptr, nullptr, nullptr, StoreSettings::Kind::Sqlite, "", nullptr},
        StoreCase {"PostgreSQL", "host=books dbname=pusla", nullptr, nullptr, StoreSettings::Kind::Postgres,
            "host=books dbname=pusla", nullptr},
        StoreCase {"postgresql", "host=books", "sqlite", nullptr, StoreSettings::Kind::Sqlite, "host=books", nullptr},
        StoreCase {nullptr, nullptr, "postgresql", "host=/tmp/s dbname=t", StoreSettings::Kind::Postgres,
            "host=/tmp/s dbname=t", nullptr},
        StoreCase {"postgresql", nullptr, nullptr, nullptr, StoreSettings::Kind::Postgres, "", "needs a conninfo"},
        StoreCase {"postgresql", "host=b password=gizli", nullptr, nullptr, StoreSettings::Kind::Postgres,
            "host=b password=gizli", "password"},
        StoreCase {"postgresql", "postgresql://pusla:gizli@books/pusla", nullptr, nullptr,
            StoreSettings::Kind::Postgres, "postgresql://pusla:gizli@books/pusla", "password"},
        StoreCase {"mysql", nullptr, nullptr, nullptr, StoreSettings::Kind::Sqlite, "", "neither"}));
