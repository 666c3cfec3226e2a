import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { CookieFieldList, CookieFormFooter } from '../../shared/cookies/CookieForm';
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
          <CookieFieldList cookies={cookies} onChange={onChange} onFileError={onFileError} />
        </div>
        <CookieFormFooter saved={saved} onSave={onSave} onClear={onClear} />
      </section>
    </div>
  );
}
