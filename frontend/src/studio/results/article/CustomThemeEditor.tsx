import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { afterNextPaint, confirmDialog } from '../../../shared/ui/dialogs';
import { CUSTOM_THEME_FIELDS, DEFAULT_CUSTOM_THEME, THEME_FONTS, type CustomArticleTheme } from './themes';

interface CustomThemeEditorProps {
  // The theme being edited; none for a new one.
  theme: CustomArticleTheme | null;
  onSave: (theme: CustomArticleTheme) => void;
  onDelete: (theme: CustomArticleTheme) => void;
  onClose: () => void;
}

// The colour input only understands "#" and six hex digits; any other colour
// text is kept in the text field and shown as black in the picker.
function pickerValue(value: string): string {
  return /^#[0-9a-f]{6}$/i.test(value) ? value : '#000000';
}

export function CustomThemeEditor({ theme, onSave, onDelete, onClose }: CustomThemeEditorProps) {
  const { t } = useTranslation();
  const [name, setName] = useState(theme?.name ?? DEFAULT_CUSTOM_THEME.name);
  const [fontFamily, setFontFamily] = useState(theme?.fontFamily ?? DEFAULT_CUSTOM_THEME.fontFamily);
  const [variables, setVariables] = useState({ ...DEFAULT_CUSTOM_THEME.variables, ...theme?.variables });
  const setVariable = (variable: string, value: string) => setVariables((current) => ({ ...current, [variable]: value }));

  const save = () =>
    onSave({ id: theme?.id ?? `custom-${Date.now()}`, name: name.trim() || '未命名主题', fontFamily, variables });

  const remove = async () => {
    if (!theme) return;
    await afterNextPaint();
    if (confirmDialog(t('articleDeleteThemeConfirm', { name: theme.name }))) onDelete(theme);
  };

  const fontOptions = THEME_FONTS.some((font) => font.value === fontFamily)
    ? THEME_FONTS
    : [...THEME_FONTS, { label: fontFamily, value: fontFamily }];

  return (
    <section className="article-theme-editor" aria-label={t(theme ? 'articleEditCustomTheme' : 'articleNewCustomTheme')}>
      <header>
        <h4>{t(theme ? 'articleEditCustomTheme' : 'articleNewCustomTheme')}</h4>
        <button type="button" aria-label={t('articleClose')} onClick={onClose}>
          ×
        </button>
      </header>
      <label>
        {t('articleThemeName')}
        <input value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <label>
        {t('articleThemeFont')}
        <select value={fontFamily} onChange={(event) => setFontFamily(event.target.value)}>
          {fontOptions.map((font) => (
            <option key={font.value} value={font.value}>
              {font.label}
            </option>
          ))}
        </select>
      </label>
      {CUSTOM_THEME_FIELDS.map(({ variable, label }) => (
        <div key={variable} className="article-theme-field">
          <span>{label}</span>
          <input type="color" aria-label={`${label} ${variable}`} value={pickerValue(variables[variable] ?? '')} onChange={(event) => setVariable(variable, event.target.value)} />
          <input aria-label={variable} value={variables[variable] ?? ''} onChange={(event) => setVariable(variable, event.target.value)} />
        </div>
      ))}
      <footer>
        {theme && (
          <button type="button" onClick={() => void remove()}>
            {t('articleDelete')}
          </button>
        )}
        <button type="button" onClick={onClose}>
          {t('articleCancel')}
        </button>
        <button type="button" onClick={save}>
          {t('articleSaveTheme')}
        </button>
      </footer>
    </section>
  );
}
