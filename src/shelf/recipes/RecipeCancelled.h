#pragma once

#include <exception>

// Thrown by a recipe run that was cancelled: between two steps, never inside one.
class RecipeCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "The recipe run was cancelled."; }
};
