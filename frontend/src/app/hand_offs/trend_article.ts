import { truncateUtf16Safe } from '../../shared/text';
import { fetchTrendArticle } from '../../trends/api';

export const ARTICLE_EXCERPT_LIMIT = 6000;

function excerpt(content: unknown): string {
  return truncateUtf16Safe(typeof content === 'string' ? content.trim() : '', ARTICLE_EXCERPT_LIMIT);
}

// The text of a trend item's article, cut for a prompt; empty when there is
// none to be had. Never fails.
export async function fetchTrendArticleText(url: string | null | undefined): Promise<string> {
  if (!url) return '';
  try {
    return excerpt(await fetchTrendArticle(url));
  } catch (error) {
    console.warn('Trend article fetch failed:', error);
    return '';
  }
}
