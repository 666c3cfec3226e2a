import { AlertCircle, KeyRound, Loader2, Search, Sparkles } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TrendItem } from '../../shared/bridge/commands/trends';
import { toUserMessage } from '../../shared/errors/user_message';
import { readPublicTrendsCache, removePrivateTrendsCache } from '../trend_caches';
import { countCookies, emptyTrendCookies, loadTrendCookies, normalizeTrendCookies, removeTrendCookies, saveTrendCookies } from '../../shared/cookies/platform_cookies';
import { loadTrendSettings, normalizeCacheTtl, normalizeTrendSettings, saveTrendSettings, type TrendSettings } from '../trend_settings';
import { emptyTrendsKey, failureList, shownCards, toneOf, trendTabs, visibleCards } from '../trend_view';
import { useTrendLoads } from '../use_trend_loads';
import { TrendCardView } from './TrendCardView';
import { TrendPreview } from './TrendPreview';
import { TrendSettingsPanel, type SettingsDraft } from './TrendSettingsPanel';
import './TrendsScreen.css';

interface TrendsScreenProps {
  onUseItem(item: TrendItem, sourceName: string): Promise<void>;
}

function draftOf(settings: TrendSettings, cookies: SettingsDraft['cookies']): SettingsDraft {
  return { rsshubBaseUrl: settings.rsshubBaseUrl, cacheMinutesText: String(settings.cacheTtlMinutes), cookies };
}

// Trending news: public sources and the user's private hot lists as cards
// under category tabs, shown from the cache at once and loaded afresh.
export function TrendsScreen({ onUseItem }: TrendsScreenProps) {
  const { t, i18n } = useTranslation();
  const [settings, setSettings] = useState(loadTrendSettings);
  const [cookies, setCookies] = useState(loadTrendCookies);
  const [draft, setDraft] = useState(() => draftOf(settings, cookies));
  const [publicReload, setPublicReload] = useState(0);
  const [privateReload, setPrivateReload] = useState(0);
  const [category, setCategory] = useState('');
  const [query, setQuery] = useState('');
  const [preview, setPreview] = useState<{ url: string; title: string; sourceName: string } | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const [savedAt, setSavedAt] = useState<number | null>(null);
  const [itemsInUse, setItemsInUse] = useState<ReadonlySet<string>>(() => new Set());
  const loads = useTrendLoads({
    settings,
    cookies,
    publicReload,
    privateReload,
    language: i18n.language,
    texts: { trendsLoadFailed: t('trendsLoadFailed'), privateTrendsLoadFailed: t('privateTrendsLoadFailed') },
  });
  const { publicPayload, privateCards, privateFailures } = loads;

  const cards = shownCards(privateCards, publicPayload);
  const tabs = trendTabs(publicPayload, cards);
  // Whenever the selection is not among the tabs, the first tab is selected.
  const selected = tabs.some((tab) => tab.id === category) ? category : (tabs[0]?.id ?? '');
  const visible = visibleCards(cards, selected, query);
  const publicUnavailable = publicPayload !== null && (publicPayload.cards ?? []).length === 0 && privateCards.length > 0;
  const status = publicPayload?.publicStatus;
  const statusText = status ? t('publicTrendsStatus', status) : '';
  const emptyKey = emptyTrendsKey(publicPayload, selected);
  const cookieCount = countCookies(cookies);

  const closePreview = useCallback(() => setPreview(null), []);

  const selectTab = (id: string) => {
    if (id === selected) return;
    setCategory(id);
    setQuery('');
  };

  // Each item's spinner runs until its own hand-off ends.
  const useItem = (key: string, item: TrendItem, sourceName: string) => {
    setItemsInUse((current) => new Set(current).add(key));
    // The hand-off's own failures are the frame's to report.
    void onUseItem(item, sourceName).finally(() =>
      setItemsInUse((current) => {
        const next = new Set(current);
        next.delete(key);
        return next;
      }),
    );
  };

  const editDraft = (change: Partial<SettingsDraft>) => {
    setDraft((current) => ({ ...current, ...change }));
    setSavedAt(null);
  };

  const save = () => {
    const normalized = normalizeTrendSettings({ rsshubBaseUrl: draft.rsshubBaseUrl, cacheTtlMinutes: draft.cacheMinutesText });
    // Typed cookies are normalised like pasted ones, so the private load and
    // its cache signature see what a reload would read back.
    const savedCookies = normalizeTrendCookies(draft.cookies);
    saveTrendCookies(savedCookies);
    saveTrendSettings(normalized);
    setCookies(savedCookies);
    setSettings(normalized);
    setDraft(draftOf(normalized, savedCookies));
    loads.setPublicPayload(readPublicTrendsCache(normalized));
    setPublicReload((count) => count + 1);
    setPrivateReload((count) => count + 1);
    setSavedAt(Date.now());
  };

  const clear = () => {
    removeTrendCookies();
    removePrivateTrendsCache();
    setCookies(emptyTrendCookies());
    setDraft((current) => ({ ...current, cookies: emptyTrendCookies() }));
    setSavedAt(null);
    loads.clearPrivate();
  };

  return (
    <section className="trends-screen">
      <p className="trends-pill">
        <Sparkles size={14} aria-hidden />
        {t('toolsNav')}
      </p>
      <h1 className="screen-title">{t('trendingNews')}</h1>
      {tabs.length > 0 && (
        <div className="trend-tabs" role="tablist">
          {tabs.map((tab) => (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={tab.id === selected}
              className={tab.id === selected ? `trend-tab tone-${toneOf(tab.tone)} selected` : 'trend-tab'}
              onClick={() => selectTab(tab.id)}
            >
              {tab.name} <span className="trend-tab-count">{tab.count}</span>
            </button>
          ))}
        </div>
      )}
      <label className="trend-search">
        <Search size={16} aria-hidden />
        <input
          type="search"
          placeholder={t('trendsSearchPlaceholder')}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
      </label>
      {loads.error && (
        <p className="trend-box error" role="alert">
          <AlertCircle size={16} aria-hidden />
          {loads.error}
        </p>
      )}
      {privateFailures.length > 0 && (
        <p className="trend-box warning">
          {t('privateTrendsPartialFailed')} {failureList(privateFailures, t('privateSource'))}
        </p>
      )}
      {publicUnavailable && (
        <p className="trend-box warning">{[t('publicTrendsUnavailable'), statusText].filter(Boolean).join(' ')}</p>
      )}
      {loads.loading && cards.length === 0 ? (
        <p className="trend-box loading">
          <Loader2 size={16} className="spin" aria-hidden />
          {t('loading')}
        </p>
      ) : visible.length > 0 ? (
        <div className="trend-grid">
          {visible.map((card) => (
            <TrendCardView
              key={card.sourceId}
              card={card}
              itemsInUse={itemsInUse}
              onPreview={(item, url, sourceName) => setPreview({ url, title: item.title, sourceName })}
              onUse={useItem}
            />
          ))}
        </div>
      ) : (
        emptyKey && <p className="trend-empty">{t(emptyKey)}</p>
      )}
      <button
        type="button"
        className="trend-settings-button"
        title={t('cookieSettings')}
        aria-label={t('cookieSettings')}
        onClick={() => setPanelOpen(true)}
      >
        <KeyRound size={20} aria-hidden />
        {cookieCount > 0 && <span className="trend-badge">{cookieCount}</span>}
      </button>
      {preview && <TrendPreview {...preview} onClose={closePreview} />}
      {panelOpen && (
        <TrendSettingsPanel
          draft={draft}
          saved={savedAt !== null}
          onDraft={editDraft}
          onCacheBlur={() => setDraft((current) => ({ ...current, cacheMinutesText: String(normalizeCacheTtl(current.cacheMinutesText)) }))}
          onFileError={(failure) => loads.setError(toUserMessage(failure, t('privateTrendsLoadFailed')))}
          onSave={save}
          onClear={clear}
          onClose={() => setPanelOpen(false)}
        />
      )}
    </section>
  );
}
