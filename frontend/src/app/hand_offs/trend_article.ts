import { invokeLocalOnly } from '../../shared/bridge/command_calls';
import { apiFetch, jsonRequestHeaders } from '../../shared/bridge/request_helpers';
import { truncateUtf16Safe } from '../../shared/text';

export const ARTICLE_EXCERPT_LIMIT = 6000;

function excerpt(content: unknown): string {
  return truncateUtf16Safe(typeof content === 'string' ? content.trim() : '', ARTICLE_EXCERPT_LIMIT);
}

// The text of a trend item's article, cut for a prompt; empty when there is
// none to be had. Never fails.
export async function fetchTrendArticleText(url: string | null | undefined): Promise<string> {
  if (!url) return '';
  try {
    // Inside the shell the command's answer decides, also when it reports a failure.
    const local = await invokeLocalOnly('get_trend_article', { request: { url } });
    if (local !== null) return excerpt(local.content);
    const response = await apiFetch('/api/tools/trends/article', {
      method: 'POST',
      headers: jsonRequestHeaders(),
      body: JSON.stringify({ url }),
    });
    if (!response.ok) return '';
    return excerpt(((await response.json()) as { content?: unknown }).content);
  } catch (error) {
    console.warn('Trend article fetch failed:', error);
    return '';
  }
}
