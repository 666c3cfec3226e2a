import { Copy, X } from 'lucide-react';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';

interface TrendPreviewProps {
  url: string;
  title: string;
  sourceName: string;
  onClose(): void;
}

// An item's page inside the screen. Many sites refuse to be framed and show
// their own refusal here; "open original" still leads to the system browser.
export function TrendPreview({ url, title, sourceName, onClose }: TrendPreviewProps) {
  const { t } = useTranslation();

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.body.style.overflow = overflow;
    };
  }, [onClose]);

  const copy = () => {
    void navigator.clipboard?.writeText(url).catch(() => {});
  };

  return (
    <div className="trend-overlay" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className="trend-preview" role="dialog" aria-modal="true" aria-label={title}>
        <header>
          <p>
            <strong>{sourceName}</strong> {title}
          </p>
          <button type="button" title={t('copyLink')} onClick={copy}>
            <Copy size={16} aria-hidden />
            <span className="wide-only">{t('copyLink')}</span>
          </button>
          <button type="button" title={t('closePreview')} aria-label={t('closePreview')} onClick={onClose}>
            <X size={16} aria-hidden />
          </button>
        </header>
        <iframe
          key={url}
          src={url}
          title={t('originalPreview')}
          referrerPolicy="no-referrer"
          sandbox="allow-forms allow-same-origin allow-scripts"
        />
      </div>
    </div>
  );
}
