/*
 * Appends three command rows to the caller's table, each pairing a name with its handler and
 * marked to run as a task.
 */
#include "trends/commands.hpp"
#include "trends/get_trends.hpp"
#include "trends/private_trends.hpp"
#include "trends/trend_article.hpp"

namespace tess {

void add_trends_commands(CommandTable& table)
{
    table.push_back({ "get_trends", RunOn::task, get_trends });
    table.push_back({ "get_private_trends", RunOn::task, get_private_trends });
    table.push_back({ "get_trend_article", RunOn::task, get_trend_article });
}

}
