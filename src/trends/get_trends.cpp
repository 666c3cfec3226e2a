/*
 * Answers the trends screen with cards fetched from the configured public sources. get_trends
 * reads the arguments, builds one HTTP client and wraps it in a SourceFetcher; refresh_trends does
 * the rest and knows nothing of HTTP. It parses the configuration, picks the sources, fetches them
 * through run_bounded and sorts the results into cards and failures. The tasks use the
 * configuration, the base override and the client by reference or pointer, which holds because
 * run_bounded waits for every task it started before it returns.
 */
#include "trends/get_trends.hpp"

#include "base/text.hpp"
#include "base/try.hpp"
#include "trends/bounded_tasks.hpp"
#include "trends/public_source.hpp"
#include "trends/trend_http.hpp"

namespace tess {

namespace {

constexpr std::ptrdiff_t public_fetches_at_once = 8;

// A blank category means no filter. Any other text is passed on untrimmed and must equal a
// source's category exactly.
std::optional<std::string> requested_category(std::optional<std::string> const& category)
{
    if (!category || trim_white_space(*category).empty())
        return std::nullopt;
    return category;
}

std::optional<std::string> base_override(std::optional<std::string> const& base)
{
    if (!base)
        return std::nullopt;
    std::string_view trimmed = trim_white_space(*base);
    while (trimmed.ends_with('/'))
        trimmed.remove_suffix(1);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

nlohmann::json categories_json(TrendConfig const& config)
{
    auto list = nlohmann::json::array();
    for (auto const& category : config.categories)
        list.push_back({ { "id", category.id }, { "name", category.name }, { "tone", category.tone.value_or("violet") } });
    return list;
}

nlohmann::json public_source_payload(TrendSource const& source)
{
    return { { "category", source.category }, { "id", source.id }, { "name", source.name } };
}

}

Result<nlohmann::json> refresh_trends(std::string_view config_text, EnvMap const& env, TrendsRequest const& request,
    TaskPool& pool, SourceFetcher const& fetch)
{
    auto config = TRY(trend_config(config_text));
    auto category = requested_category(request.category);
    auto override_base = base_override(request.rsshub_base_url);

    // Both lists point into config.sources, so config must stay alive and unchanged until the
    // answer is built. The enabled list ignores the category and feeds "sources"; the selected
    // list decides what is fetched.
    std::vector<TrendSource const*> enabled;
    std::vector<TrendSource const*> selected;
    for (auto const& source : config.sources) {
        if (!source.is_enabled())
            continue;
        enabled.push_back(&source);
        if (!category || source.category == *category)
            selected.push_back(&source);
    }

    std::optional<std::string_view> override_view;
    if (override_base)
        override_view = *override_base;
    // Results come back in the order of the selected list, so cards keep the order of the
    // configuration however the fetches finish. The fetcher is called from several tasks at once
    // and must allow that.
    auto results = run_bounded<TrendCard>(pool, selected.size(), public_fetches_at_once,
        [&](std::size_t index) { return fetch(*selected[index], override_view); });

    auto cards = nlohmann::json::array();
    auto failed = nlohmann::json::array();
    for (auto const& result : results) {
        // A task that ended abnormally is in neither list; it still counts
        // in the total.
        if (!result)
            continue;
        // A card without items is reported as a failed source, so the screen gets no empty cards.
        if (!result->items.empty())
            cards.push_back(trend_card_json(*result));
        else
            failed.push_back(failed_source_json(*result));
    }

    auto sources = nlohmann::json::array();
    for (auto const* source : enabled)
        sources.push_back(public_source_payload(*source));

    auto total = static_cast<std::int64_t>(selected.size());
    // Counted before the cards are moved into the answer, since the moved-from array would no
    // longer give the count. With 5 selected, 3 cards, 1 empty card and 1 task that ended
    // abnormally, available is 3 and failed is 2, while "failedSources" has a single entry.
    auto available = static_cast<std::int64_t>(cards.size());
    return nlohmann::json {
        { "cards", std::move(cards) },
        { "categories", categories_json(config) },
        { "category", category ? nlohmann::json(*category) : nlohmann::json(nullptr) },
        { "failedSources", std::move(failed) },
        { "publicStatus",
            { { "available", available }, { "failed", std::max<std::int64_t>(total - available, 0) }, { "missing", 0 },
                { "total", total } } },
        // The setting is answered as written; only the override is normalised.
        { "rsshubBaseUrl", override_base ? *override_base : env_value(env, "RSSHUB_BASE_URL", default_rsshub_base_url) },
        { "sources", std::move(sources) },
    };
}

CommandReply get_trends(CommandArgs const& args, CommandContext const& context)
{
    auto category = TRY(args.optional_text("category"));
    auto base = TRY(args.optional_path_or_url("rsshubBaseUrl"));
    auto env = context.env();
    // One client serves all the fetches. It is declared before the fetcher that refers to it and
    // lives until refresh_trends has returned.
    platform::HttpClient client(trend_client_options(context.trend_request_time_limit));
    SourceFetcher fetch = [&](TrendSource const& source, std::optional<std::string_view> override_base) {
        return fetch_public_source(client, source, env, override_base, context.clock);
    };
    auto answer = TRY(refresh_trends(context.trend_config_text, env, { category, base }, context.tasks, fetch));
    return answer;
}

}
