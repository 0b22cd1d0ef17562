#pragma once

#include "workbook/CommandButtonHost.h"
#include "workbook/LoaderMessages.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The sheets a command needs, loaded in the console's order: the schedule, the clocks, the catalogue,
// the command buttons.
struct SiteSheets
{
    bool Schedule = false;
    bool Inventory = false;
    bool Catalogue = false;
    bool Buttons = false;
};

// What the command-button loader did to the buttons 1001 to 1010.
class CButtonsRead : public CommandButtonHost
{
public:
    void SetButtonCaption(int id, const std::string &caption) override { Captions[id] = caption; }
    void DisableButton(int id) override { Disabled.insert(id); }

    std::map<int, std::string> Captions;
    std::set<int> Disabled;
};

// Takes the loaders' messages instead of standard error, for as long as it lives.
class CCollectedMessages : public LoaderMessages
{
public:
    CCollectedMessages() { InstallLoaderMessages(this); }
    ~CCollectedMessages() override { InstallLoaderMessages(nullptr); }
    CCollectedMessages(const CCollectedMessages &) = delete;
    CCollectedMessages &operator=(const CCollectedMessages &) = delete;
    void Show(const std::string &text) override { Texts.push_back(text); }

    std::vector<std::string> Texts;
};

// Runs every loader of the sheets asked for, whatever the ones before it returned, so that each
// reports its own failure; buttons receives the command buttons. True when all of them read their
// sheet.
bool LoadSiteSheets(const SiteSheets &sheets, CommandButtonHost *buttons = nullptr);
