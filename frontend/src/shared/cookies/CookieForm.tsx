import { Save, Trash2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { COOKIE_FIELDS } from './cookie_fields';
import { CookieField } from './CookieField';
import type { CookiePlatform, TrendCookies } from './platform_cookies';

interface CookieFieldListProps {
  cookies: TrendCookies;
  onChange(platform: CookiePlatform, value: string): void;
  onFileError(failure: unknown): void;
}

// One field per platform: the trends screen and the video tools edit the same record.
export function CookieFieldList({ cookies, onChange, onFileError }: CookieFieldListProps) {
  const { t } = useTranslation();
  return COOKIE_FIELDS.map((field) => (
    <CookieField
      key={field.id}
      label={t(field.labelKey)}
      placeholder={t(field.placeholderKey)}
      value={cookies[field.id]}
      onChange={(value) => onChange(field.id, value)}
      onFileError={onFileError}
    />
  ));
}

interface CookieFormFooterProps {
  saved: boolean;
  onSave(): void;
  onClear(): void;
}

export function CookieFormFooter({ saved, onSave, onClear }: CookieFormFooterProps) {
  const { t } = useTranslation();
  return (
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
  );
}
