import { FolderOpen, X } from 'lucide-react';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { savedPlace, showInFolder } from '../../shared/bridge/saved_files';
import { dismissSaved, useSavedNotice } from '../../shared/ui/saved_notice';
import './SavedNotice.css';

const SHOWN_MS = 12_000;

// "下载/a.png", or for several files "下载/a.png、b.md": where the saved files are.
export function savedText(paths: string[]): string {
  const [first, ...rest] = paths.map(savedPlace);
  return [first, ...rest.map((place) => place.slice(place.indexOf('/') + 1))].join('、');
}

// Says where the last save went, with the way to its folder, for a while.
export function SavedNotice() {
  const { t } = useTranslation();
  const notice = useSavedNotice((state) => state.notice);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(dismissSaved, SHOWN_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  if (!notice) return null;
  return (
    <div className="saved-notice" role="status">
      <span className="saved-notice-text">{t('savedTo', { place: savedText(notice.paths) })}</span>
      <button type="button" onClick={() => void showInFolder(notice.paths[0]).catch(console.error)}>
        <FolderOpen size={14} aria-hidden />
        {t('showInFolder')}
      </button>
      <button type="button" className="saved-notice-close" title={t('closeSavedNotice')} aria-label={t('closeSavedNotice')} onClick={dismissSaved}>
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}
