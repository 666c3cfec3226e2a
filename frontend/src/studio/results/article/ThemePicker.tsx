import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { afterNextPaint, confirmDialog } from '../../../shared/ui/dialogs';
import { ARTICLE_THEMES, themeLabel, type CustomArticleTheme } from './themes';
import type { ArticleThemes } from './use_article_themes';

interface ThemePickerProps {
  themes: ArticleThemes;
  onNewTheme: () => void;
  onEditTheme: (theme: CustomArticleTheme) => void;
  onThemeDeleted: (id: string) => void;
}

export function ThemePicker({ themes, onNewTheme, onEditTheme, onThemeDeleted }: ThemePickerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  const choose = (id: string) => {
    themes.select(id);
    setOpen(false);
  };

  const remove = async (theme: CustomArticleTheme) => {
    setOpen(false);
    await afterNextPaint();
    if (!confirmDialog(t('articleDeleteThemeConfirm', { name: theme.name }))) return;
    themes.deleteCustom(theme.id);
    onThemeDeleted(theme.id);
  };

  const entryClass = (id: string) => `article-theme-entry${id === themes.chosenId ? ' is-chosen' : ''}`;

  return (
    <div className="article-theme-picker" ref={root}>
      <span>{t('articleTheme')}</span>
      <button type="button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        {themeLabel(themes.chosenId, themes.customs)}
      </button>
      {open && (
        <div className="article-theme-menu" role="menu">
          <div className="article-theme-heading">{t('articleBuiltInThemes')}</div>
          {ARTICLE_THEMES.map((theme) => (
            <button key={theme.id} type="button" role="menuitemradio" aria-checked={theme.id === themes.chosenId} className={entryClass(theme.id)} onClick={() => choose(theme.id)}>
              {theme.label}
            </button>
          ))}
          <div className="article-theme-heading">{t('articleCustomThemes')}</div>
          {themes.customs.length === 0 && <div className="article-theme-empty">{t('articleNoCustomThemes')}</div>}
          {themes.customs.map((theme) => (
            <div key={theme.id} className="article-theme-custom">
              <button type="button" role="menuitemradio" aria-checked={theme.id === themes.chosenId} className={entryClass(theme.id)} onClick={() => choose(theme.id)}>
                {theme.name}
              </button>
              <button type="button" onClick={() => { setOpen(false); onEditTheme(theme); }}>
                {t('articleEditTheme')}
              </button>
              <button type="button" onClick={() => void remove(theme)}>
                {t('articleDeleteTheme')}
              </button>
            </div>
          ))}
          <button type="button" className="article-theme-new" onClick={() => { setOpen(false); onNewTheme(); }}>
            {t('articleNewCustomTheme')}
          </button>
        </div>
      )}
    </div>
  );
}
