import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { CookieFieldList, CookieFormFooter } from '../../shared/cookies/CookieForm';
import type { CookiePlatform, TrendCookies } from '../../shared/cookies/platform_cookies';
import { DEFAULT_RSSHUB_BASE_URL, MIN_CACHE_TTL_MINUTES } from '../trend_settings';

export interface SettingsDraft {
  rsshubBaseUrl: string;
  // Kept as typed while editing, so that "45" can be typed digit by digit.
  cacheMinutesText: string;
  cookies: TrendCookies;
}

interface TrendSettingsPanelProps {
  draft: SettingsDraft;
  saved: boolean;
  onDraft(change: Partial<SettingsDraft>): void;
  onCacheBlur(): void;
  onFileError(failure: unknown): void;
  onSave(): void;
  onClear(): void;
  onClose(): void;
}

// The RSSHub base, the cache time and the five platform cookies.
export function TrendSettingsPanel({ draft, saved, onDraft, onCacheBlur, onFileError, onSave, onClear, onClose }: TrendSettingsPanelProps) {
  const { t } = useTranslation();
  const setCookie = (platform: CookiePlatform, value: string) => onDraft({ cookies: { ...draft.cookies, [platform]: value } });

  return (
    <div className="trend-overlay dim" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <section className="trend-settings" role="dialog" aria-modal="true" aria-label={t('cookieSettings')}>
        <header>
          <div>
            <h2>{t('cookieSettings')}</h2>
            <p>{t('cookieSettingsDesc')}</p>
          </div>
          <button type="button" title={t('closePreview')} aria-label={t('closePreview')} onClick={onClose}>
            <X size={16} aria-hidden />
          </button>
        </header>
        <div className="trend-settings-body">
          <div className="trend-rsshub-box">
            <label>
              {t('rsshubBaseUrl')}
              <input
                className="mono"
                spellCheck={false}
                placeholder={DEFAULT_RSSHUB_BASE_URL}
                value={draft.rsshubBaseUrl}
                onChange={(event) => onDraft({ rsshubBaseUrl: event.target.value })}
              />
            </label>
            <label>
              {t('trendsCacheMinutes')}
              <input
                type="number"
                min={MIN_CACHE_TTL_MINUTES}
                step={15}
                value={draft.cacheMinutesText}
                onChange={(event) => onDraft({ cacheMinutesText: event.target.value })}
                onBlur={onCacheBlur}
              />
            </label>
            <p>{t('rsshubSettingsDesc', { min: MIN_CACHE_TTL_MINUTES })}</p>
          </div>
          <p className="trend-note">{t('cookieSecurityNote')}</p>
          <CookieFieldList cookies={draft.cookies} onChange={setCookie} onFileError={onFileError} />
        </div>
        <CookieFormFooter saved={saved} onSave={onSave} onClear={onClear} />
      </section>
    </div>
  );
}
