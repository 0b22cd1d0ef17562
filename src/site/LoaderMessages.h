#pragma once

#include <string>

// Where a sheet read reports its failure, in the operator's words.
class LoaderMessages
{
public:
    virtual ~LoaderMessages() = default;
    virtual void Show(const std::string &text) = 0;
};
