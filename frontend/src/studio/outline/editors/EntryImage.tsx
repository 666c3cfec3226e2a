import { Download, ImagePlus, Link2, Loader2, RefreshCw, Upload, Wand2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { OutlineItem } from '../../../shared/workflow_snapshot';
import { downloadImage, entryImageKey, generateEntryImage, linkEntryImage, uploadEntryImage } from '../entry_images';
import type { EntryKind } from '../entry_prompts';
import { useEditorTools } from './editor_tools';

interface Props {
  kind: EntryKind;
  position: number;
  entry: OutlineItem;
  alt: string;
  downloadName: string;
  // Content-video scenes also offer the image-prompt dialog.
  promptEdit?: boolean;
}

function LinkPopover({ onAdd, onClose }: { onAdd(text: string): void; onClose(): void }) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [onClose]);
  return (
    <div className="entry-link" ref={box}>
      <input
        value={text}
        placeholder={t('imageUrlPlaceholder')}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') onAdd(text);
        }}
      />
      <button type="button" onClick={() => onAdd(text)}>
        {t('add')}
      </button>
    </div>
  );
}

// The image area of an entry: its image with its actions, or the buttons
// that make one.
export function EntryImage({ kind, position, entry, alt, downloadName, promptEdit = false }: Props) {
  const { t } = useTranslation();
  // While the outline generates its answer replaces every entry, so no
  // image can be set meanwhile.
  const tools = useEditorTools();
  const [linking, setLinking] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const key = entryImageKey(kind, entry);
  const url = typeof entry.image_url === 'string' ? entry.image_url : '';
  const failed = tools.hasFailed(key);
  const generating = tools.isGenerating(key);
  const generate = () => {
    tools.setFailed(key, false);
    void generateEntryImage(kind, position, tools.images);
  };
  const upload = () => {
    tools.setFailed(key, false);
    picker.current?.click();
  };
  const link = (text: string) => {
    if (text.trim() === '') return;
    if (linkEntryImage(kind, position, text)) tools.setFailed(key, false);
    setLinking(false);
  };
  const actions = (
    <>
      <button type="button" disabled={tools.running} onClick={generate} title={t('generateImage')}>
        {url && !failed ? <RefreshCw size={14} aria-hidden /> : <ImagePlus size={14} aria-hidden />}
        {t('generateImage')}
      </button>
      <button type="button" disabled={tools.running} onClick={() => setLinking(true)} title={t('linkImage')}>
        <Link2 size={14} aria-hidden />
        {t('linkImage')}
      </button>
      <button type="button" disabled={tools.running} onClick={upload} title={t('uploadLocalImage')}>
        <Upload size={14} aria-hidden />
        {t('uploadLocalImage')}
      </button>
      {promptEdit && (
        <button type="button" disabled={tools.running} onClick={() => tools.openImagePromptDialog(position)}>
          <Wand2 size={14} aria-hidden />
          {url && !failed ? 'AI 对话改图' : 'AI改图'}
        </button>
      )}
    </>
  );
  return (
    <div className="entry-image">
      {url && !failed ? (
        <>
          <img src={url} alt={alt} onError={() => tools.setFailed(key, true)} />
          <div className="entry-image-actions">
            {actions}
            <button type="button" onClick={() => void downloadImage(url, downloadName)} title={t('download')}>
              <Download size={14} aria-hidden />
              {t('download')}
            </button>
          </div>
        </>
      ) : generating ? (
        <div className="entry-image-empty">
          <Loader2 size={16} className="spin" aria-hidden />
          {t('generatingImage')}
        </div>
      ) : (
        <div className="entry-image-empty">
          {failed && <span className="outline-error">{t('imageLoadFailed')}</span>}
          <div className="entry-image-actions">{actions}</div>
        </div>
      )}
      {linking && <LinkPopover onAdd={link} onClose={() => setLinking(false)} />}
      <input
        ref={picker}
        type="file"
        accept="image/*"
        hidden
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void uploadEntryImage(kind, position, file, tools.images);
        }}
      />
    </div>
  );
}
