#pragma once

#include <string>

// What the command-button loader needs of the console: the buttons 1001 to 1010, by id.
class CommandButtonHost
{
public:
    virtual ~CommandButtonHost() = default;
    virtual void SetButtonCaption(int id, const std::string &caption) = 0;
    virtual void DisableButton(int id) = 0;
};
