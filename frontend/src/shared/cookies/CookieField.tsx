import { Upload } from 'lucide-react';
import { useRef, type ClipboardEvent, type DragEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { normalizeCookieInput } from './platform_cookies';
import './CookieField.css';

interface CookieFieldProps {
  label: string;
  placeholder: string;
  value: string;
  onChange(value: string): void;
  onFileError(failure: unknown): void;
}

// One platform's cookie: typed, pasted (an export is turned into header text
// at once), imported from a file or dropped onto the field.
export function CookieField({ label, placeholder, value, onChange, onFileError }: CookieFieldProps) {
  const { t } = useTranslation();
  const chooser = useRef<HTMLInputElement>(null);

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const text = event.clipboardData.getData('text');
    const normalized = normalizeCookieInput(text);
    if (normalized && normalized !== text.trim()) {
      event.preventDefault();
      onChange(normalized);
    }
  };

  const importFile = async (file: File | undefined) => {
    if (!file) return;
    try {
      onChange(normalizeCookieInput(await file.text()));
    } catch (failure) {
      onFileError(failure);
    }
  };

  const onDrop = (event: DragEvent<HTMLTextAreaElement>) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    void importFile(file);
  };

  return (
    <div className="cookie-field">
      <div className="cookie-field-label">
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
            void importFile(event.target.files?.[0]);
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
