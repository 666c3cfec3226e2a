// The trend commands: public sources, private hot lists and article text.

export interface TrendItem {
  id: string;
  publishedAt: string | null;
  rank: number;
  summary: string;
  thumbnail: string | null;
  title: string;
  url: string;
}

export interface TrendCard {
  category: string;
  error: string | null;
  items: TrendItem[];
  sourceId: string;
  sourceName: string;
  stale: boolean;
  updatedAt: string;
}

export interface FailedSource {
  category: string;
  error: string;
  sourceId: string;
  sourceName: string;
}

export interface TrendsAnswer {
  cards: TrendCard[];
  categories: Array<{ id: string; name: string; tone: string }>;
  category: string | null;
  failedSources: FailedSource[];
  publicStatus: { available: number; failed: number; missing: number; total: number };
  rsshubBaseUrl: string;
  sources: Array<{ category: string; id: string; name: string }>;
}

export interface TrendArticle {
  url: string;
  content: string;
  ok: boolean;
  error: string | null;
}

export interface TrendsCommands {
  get_trends: { args: { category?: string | null; rsshubBaseUrl?: string | null }; answer: TrendsAnswer };
  // `cookies`: platform name to cookie text.
  get_private_trends: {
    args: { request: { category?: string | null; cookies: Record<string, string> } };
    answer: { cards: TrendCard[]; failedSources: FailedSource[] };
  };
  get_trend_article: { args: { request: { url: string } }; answer: TrendArticle };
}
