import { Save, Trash2, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { COOKIE_FIELDS } from '../../shared/cookies/cookie_fields';
import { CookieField } from '../../shared/cookies/CookieField';
import type { CookiePlatform, TrendCookies } from '../../shared/cookies/platform_cookies';

interface VideoCookiePanelProps {
  cookies: TrendCookies;
  saved: boolean;
  onChange(platform: CookiePlatform, value: string): void;
  onFileError(failure: unknown): void;
  onSave(): void;
  onClear(): void;
  onClose(): void;
}

// The platform cookies that video parsing sends along; the same record the
// trends screen edits.
export function VideoCookiePanel({ cookies, saved, onChange, onFileError, onSave, onClear, onClose }: VideoCookiePanelProps) {
  const { t } = useTranslation();
  return (
    <div className="video-overlay" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <section className="video-cookie-panel" role="dialog" aria-modal="true" aria-label={t('cookieSettings')}>
        <header>
          <div>
            <h2>{t('cookieSettings')}</h2>
            <p>{t('videoCookieSettingsDesc')}</p>
          </div>
          <button type="button" title={t('closePreview')} aria-label={t('closePreview')} onClick={onClose}>
            <X size={16} aria-hidden />
          </button>
        </header>
        <div className="video-cookie-body">
          <p className="video-cookie-note">{t('cookieSecurityNote')}</p>
          {COOKIE_FIELDS.map((field) => (
            <CookieField
              key={field.id}
              label={t(field.labelKey)}
              placeholder={t(field.placeholderKey)}
              value={cookies[field.id]}
              onChange={(value) => onChange(field.id, value)}
              onFileError={onFileError}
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
