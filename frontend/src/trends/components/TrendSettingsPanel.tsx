import { Save, Trash2, Upload, X } from 'lucide-react';
import { useRef, type ClipboardEvent, type DragEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { COOKIE_FIELDS } from '../cookie_fields';
import { normalizeCookieInput, type CookiePlatform, type TrendCookies } from '../trend_cookies';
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

  const onPaste = (platform: CookiePlatform, event: ClipboardEvent<HTMLTextAreaElement>) => {
    const text = event.clipboardData.getData('text');
    const normalized = normalizeCookieInput(text);
    if (normalized && normalized !== text.trim()) {
      event.preventDefault();
      setCookie(platform, normalized);
    }
  };

  const importFile = async (platform: CookiePlatform, file: File | undefined) => {
    if (!file) return;
    try {
      setCookie(platform, normalizeCookieInput(await file.text()));
    } catch (failure) {
      onFileError(failure);
    }
  };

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
          {COOKIE_FIELDS.map((field) => (
            <CookieField
              key={field.id}
              label={t(field.labelKey)}
              placeholder={t(field.placeholderKey)}
              value={draft.cookies[field.id]}
              onChange={(value) => setCookie(field.id, value)}
              onPaste={(event) => onPaste(field.id, event)}
              onFile={(file) => void importFile(field.id, file)}
            />
          ))}
        </div>
        <footer>
          <span>{saved ? t('cookieSaved') : t('cookieLocalOnly')}</span>
          <button type="button" onClick={onClear}>
            <Trash2 size={14} aria-hidden />
            {t('clearCookies')}
          </button>
          <button type="button" className="primary" onClick={onSave}>
            <Save size={14} aria-hidden />
            {t('saveCookies')}
          </button>
        </footer>
      </section>
    </div>
  );
}

interface CookieFieldProps {
  label: string;
  placeholder: string;
  value: string;
  onChange(value: string): void;
  onPaste(event: ClipboardEvent<HTMLTextAreaElement>): void;
  onFile(file: File | undefined): void;
}

function CookieField({ label, placeholder, value, onChange, onPaste, onFile }: CookieFieldProps) {
  const { t } = useTranslation();
  const chooser = useRef<HTMLInputElement>(null);
  const onDrop = (event: DragEvent<HTMLTextAreaElement>) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    onFile(file);
  };
  return (
    <div className="trend-cookie-field">
      <div className="trend-cookie-label">
        <span>{label}</span>
        <button type="button" onClick={() => chooser.current?.click()}>
          <Upload size={14} aria-hidden />
          {t('importCookieFile')}
        </button>
        <input
          ref={chooser}
          type="file"
          hidden
          aria-label={`${label} ${t('importCookieFile')}`}
          accept=".json,.txt,application/json,text/plain"
          onChange={(event) => {
            onFile(event.target.files?.[0]);
            // The same file may be chosen again.
            event.target.value = '';
          }}
        />
      </div>
      <textarea
        className="mono"
        rows={3}
        spellCheck={false}
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onPaste={onPaste}
        onDragOver={(event) => event.preventDefault()}
        onDrop={onDrop}
      />
    </div>
  );
}
