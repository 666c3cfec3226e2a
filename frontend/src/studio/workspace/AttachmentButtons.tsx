import { ImagePlus, Link2, Paperclip } from 'lucide-react';
import { useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

interface AttachmentButtonsProps {
  videoType: boolean;
  onFiles(files: File[]): void;
  // True when the link was taken.
  onLink(url: string): boolean;
}

// The file picker and the link popover of step 1.
export function AttachmentButtons({ videoType, onFiles, onLink }: AttachmentButtonsProps) {
  const { t } = useTranslation();
  const picker = useRef<HTMLInputElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const [linkOpen, setLinkOpen] = useState(false);
  const [linkText, setLinkText] = useState('');

  useEffect(() => {
    if (!linkOpen) return;
    const closeOutside = (event: MouseEvent) => {
      if (!popover.current?.contains(event.target as Node)) setLinkOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [linkOpen]);

  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    if (files.length > 0) onFiles(files);
  };

  const addLink = () => {
    const url = linkText.trim();
    if (url === '' || !onLink(url)) return;
    setLinkText('');
    setLinkOpen(false);
  };

  const onLinkKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
      event.preventDefault();
      addLink();
    }
  };

  return (
    <div className="attachment-buttons">
      <button
        type="button"
        className="tool-button"
        title={t(videoType ? 'uploadFile' : 'uploadImage')}
        aria-label={t(videoType ? 'uploadFile' : 'uploadImage')}
        onClick={() => picker.current?.click()}
      >
        {videoType ? <Paperclip size={18} aria-hidden /> : <ImagePlus size={18} aria-hidden />}
      </button>
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        accept={videoType ? 'image/*,audio/*,video/*' : 'image/*'}
        onChange={chosen}
        data-testid="attachment-picker"
      />
      <div className="link-anchor" ref={popover}>
        <button
          type="button"
          className="tool-button"
          title={t('addByUrl')}
          aria-label={t('addByUrl')}
          aria-expanded={linkOpen}
          onClick={() => setLinkOpen(!linkOpen)}
        >
          <Link2 size={18} aria-hidden />
        </button>
        {linkOpen && (
          <div className="link-popover">
            <input
              type="url"
              autoFocus
              value={linkText}
              placeholder={t('urlPlaceholder')}
              aria-label={t('urlPlaceholder')}
              onChange={(event) => setLinkText(event.target.value)}
              onKeyDown={onLinkKey}
            />
            <button type="button" className="link-add" onClick={addLink}>
              {t('add')}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
