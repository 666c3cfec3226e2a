import { useEffect, useState } from 'react';
import type { FailedSource, TrendCard } from '../shared/bridge/commands/trends';
import { toUserMessage } from '../shared/errors/user_message';
import { afterNextPaint } from '../shared/ui/dialogs';
import { fetchPrivateTrends, fetchPublicTrends } from './api';
import {
  mergeCachedCards,
  readPrivateTrendsCache,
  readPublicTrendsCache,
  writePrivateTrendsCache,
  writePublicTrendsCache,
  type PublicTrends,
} from './trend_caches';
import type { TrendCookies } from '../shared/cookies/platform_cookies';
import { activeCookieEntries } from './trend_cookies';
import type { TrendSettings } from './trend_settings';

export interface TrendLoadInputs {
  settings: TrendSettings;
  cookies: TrendCookies;
  publicReload: number;
  privateReload: number;
  language: string;
  texts: { trendsLoadFailed: string; privateTrendsLoadFailed: string };
}

// The public and the private load, each run again when what it depends on
// changes. A load belongs to one run of its effect: once the settings or
// cookies change (Save, Clear) or the screen closes, its late answer changes
// nothing, neither on screen nor in the caches.
export function useTrendLoads({ settings, cookies, publicReload, privateReload, language, texts }: TrendLoadInputs) {
  const [publicPayload, setPublicPayload] = useState<PublicTrends | null>(() => readPublicTrendsCache(settings));
  const [privateCards, setPrivateCards] = useState<TrendCard[]>(() => readPrivateTrendsCache(cookies, settings)?.cards ?? []);
  const [privateFailures, setPrivateFailures] = useState<Array<Partial<FailedSource>>>(
    () => readPrivateTrendsCache(cookies, settings)?.failedSources ?? [],
  );
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const { trendsLoadFailed, privateTrendsLoadFailed } = texts;

  useEffect(() => {
    let current = true;
    void (async () => {
      const cache = readPublicTrendsCache(settings);
      setError('');
      setLoading(cache === null);
      try {
        const answer = await fetchPublicTrends(settings.rsshubBaseUrl, trendsLoadFailed);
        if (!current) return;
        const merged = mergeCachedCards(answer, cache);
        setPublicPayload(merged);
        // The cache is large (hundreds of KiB with every source): it is
        // written once the cards are painted, off the way to them.
        void afterNextPaint().then(() => writePublicTrendsCache(merged, settings));
      } catch (failure) {
        if (current) setError(toUserMessage(failure, trendsLoadFailed));
      } finally {
        if (current) setLoading(false);
      }
    })();
    return () => {
      current = false;
    };
  }, [settings, publicReload, language, trendsLoadFailed]);

  useEffect(() => {
    let current = true;
    void (async () => {
      const cached = readPrivateTrendsCache(cookies, settings);
      const cachedCards = cached?.cards?.length ? cached.cards : null;
      if (cachedCards) {
        setPrivateCards(cachedCards);
        setPrivateFailures(cached?.failedSources ?? []);
      }
      const entries = Object.fromEntries(activeCookieEntries(cookies));
      if (Object.keys(entries).length === 0) {
        setPrivateCards([]);
        setPrivateFailures([]);
        return;
      }
      try {
        const answer = await fetchPrivateTrends(entries, privateTrendsLoadFailed);
        if (!current) return;
        setPrivateCards(answer.cards ?? []);
        setPrivateFailures(answer.failedSources ?? []);
        writePrivateTrendsCache(answer, cookies, settings);
      } catch (failure) {
        if (!current) return;
        console.warn('Private trends failed:', failure);
        if (!cachedCards) setPrivateCards([]);
        setPrivateFailures([{ error: toUserMessage(failure, privateTrendsLoadFailed) }]);
      }
    })();
    return () => {
      current = false;
    };
  }, [cookies, settings, privateReload, language, privateTrendsLoadFailed]);

  const clearPrivate = () => {
    setPrivateCards([]);
    setPrivateFailures([]);
  };

  return { publicPayload, setPublicPayload, privateCards, privateFailures, clearPrivate, loading, error, setError };
}
