/*
 * Checks how SiteFolder::Enter settles the working folder: the current one if it holds a workbook,
 * else the remembered site, else the operator's answer to the folder dialog. Each test moves the
 * process with CurrentDirectory, queues a dialog answer where one matters, then compares the
 * current path and, in places, the remembered site. That memory lives under XDG_CONFIG_HOME, which
 * the fixture points at a fresh folder, so a test starts with nothing remembered.
 */
#include "TestSupport.h"
#include "console/SiteFolder.h"
#include "controls/FolderDialog.h"

#include <QDir>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class SiteFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char *previous = std::getenv("XDG_CONFIG_HOME");
        // Copied before setenv below, which may invalidate the pointer that getenv gave.
        m_previousConfig = previous ? previous : "";
        m_hadConfig = previous != nullptr;
        setenv("XDG_CONFIG_HOME", configuration.Path().c_str(), 1);
        std::ofstream(site.File("基表.xls")) << "a workbook";
    }
    void TearDown() override
    {
        // An unset variable and an empty one are told apart, so the environment comes back exactly
        // as it was.
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_previousConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    static QString Q(const std::string &path) { return QString::fromStdString(path); }

    TemporaryFolder configuration;
    TemporaryFolder site;
    TemporaryFolder home; // holds no workbook, as the home folder a menu entry starts in

private:
    std::string m_previousConfig;
    bool m_hadConfig = false;
};

} // namespace

TEST_F(SiteFolderTest, AConsoleStartedInASiteFolderWorksThere)
{
    CurrentDirectory here(site.Path());
    FolderDialog::SetNextFolder(Q(home.Path())); // would be a wrong answer: no dialog may be shown
    ASSERT_TRUE(SiteFolder::Enter());
    EXPECT_EQ(QDir::currentPath(), Q(site.Path()));
    EXPECT_EQ(SiteFolder::Remembered(), Q(site.Path()));
    EXPECT_EQ(FolderDialog::GetFolder(nullptr, QString()), Q(home.Path())); // the answer is still unused
}

TEST_F(SiteFolderTest, FromAFolderWithoutWorkbooksTheSiteUsedLastIsOpened)
{
    SiteFolder::Remember(Q(site.Path()));
    CurrentDirectory here(home.Path());
    ASSERT_TRUE(SiteFolder::Enter());
    EXPECT_EQ(QDir::currentPath(), Q(site.Path()));
}

TEST_F(SiteFolderTest, TheFirstTimeTheOperatorChoosesTheSite)
{
    CurrentDirectory here(home.Path());
    ASSERT_TRUE(SiteFolder::Remembered().isEmpty());
    FolderDialog::SetNextFolder(Q(site.Path()));
    ASSERT_TRUE(SiteFolder::Enter());
    EXPECT_EQ(QDir::currentPath(), Q(site.Path()));
    EXPECT_EQ(SiteFolder::Remembered(), Q(site.Path())); // asked once, remembered from then on
    EXPECT_EQ(FileText(configuration.File("clockadmin/site")), site.Path() + "\n");
}

TEST_F(SiteFolderTest, ASiteThatIsGoneIsAskedForAgainAndCancellingEndsTheStart)
{
    TemporaryFolder gone;
    // The folder itself still exists but holds no workbook, so being remembered is not enough to
    // be entered.
    SiteFolder::Remember(Q(gone.Path())); // its workbooks were moved away since
    CurrentDirectory here(home.Path());
    FolderDialog::SetNextFolder(QString()); // the operator cancels
    EXPECT_FALSE(SiteFolder::Enter());
    EXPECT_EQ(QDir::currentPath(), Q(home.Path()));
}
