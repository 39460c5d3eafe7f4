/*
 * Creates, lends out and frees the parsed query.
 */
#include "app/ResultsState.h"

#include "library/search/ParsedQuery.h"

ResultsState::ResultsState(QObject *parent) : QObject(parent), m_parsedQuery(std::make_unique<ParsedQuery>())
{
}

// Defaulted here because deleting ParsedQuery needs its complete type.
ResultsState::~ResultsState() = default;

const ParsedQuery &ResultsState::parsedQuery() const
{
    return *m_parsedQuery;
}
