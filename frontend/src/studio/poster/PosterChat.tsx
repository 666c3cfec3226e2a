import { ArrowUp, Download, FileText, Loader2, Pencil, Plus, RefreshCw, Palette } from 'lucide-react';
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { AttachmentButtons } from '../workspace/AttachmentButtons';
import { useWorkflowStore } from '../workspace/store';
import { posterChips, type PosterChatMessage } from '../../generation/poster/poster_messages';
import { POSTER_RATIO_OPTIONS, posterRatioLabel, selectedPosterRatio } from '../../generation/poster/poster_ratios';
import { usePosterChat } from './use_poster_chat';
import { ModelSelector } from '../../generation/components/ModelSelector';
import './PosterChat.css';

type Chat = ReturnType<typeof usePosterChat>;

// Grows a text area with its content, from its minimum height up.
function fitHeight(area: HTMLTextAreaElement | null): void {
  if (!area) return;
  area.style.height = 'auto';
  area.style.height = `${area.scrollHeight}px`;
}

function isPlainEnter(event: KeyboardEvent<HTMLTextAreaElement>): boolean {
  return event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing;
}

function UserBubble({ message, chat }: { message: PosterChatMessage; chat: Chat }) {
  const { t } = useTranslation();
  if (chat.editing === message) {
    return (
      <div className="poster-row poster-row-user">
        <div className="poster-bubble poster-bubble-editing">
          <textarea
            className="poster-edit-area"
            aria-label={t('posterEdit')}
            value={chat.editText}
            ref={fitHeight}
            onChange={(event) => {
              chat.setEditText(event.target.value);
              fitHeight(event.target);
            }}
          />
          <div className="poster-edit-actions">
            <button type="button" className="poster-text-button" onClick={chat.cancelEdit}>
              Cancel
            </button>
            <button
              type="button"
              className="poster-primary-button"
              disabled={chat.editText.trim() === ''}
              onClick={() => void chat.submitEdit(message)}
            >
              {t('posterSend')}
            </button>
          </div>
        </div>
      </div>
    );
  }
  return (
    <div className="poster-row poster-row-user">
      <div className="poster-bubble poster-bubble-user">
        <p className="poster-text">{message.content}</p>
        {message.images && (
          <div className="poster-thumbs">
            {message.images.map((url, position) => (
              <img key={`${position}-${url}`} src={url} alt={`${t('imageTag')}${position + 1}`} />
            ))}
          </div>
        )}
        <button
          type="button"
          className="poster-hover-button poster-edit-button"
          onClick={() => chat.startEdit(message)}
        >
          <Pencil size={12} aria-hidden />
          {t('posterEdit')}
        </button>
      </div>
    </div>
  );
}

interface AssistantBubbleProps {
  message: PosterChatMessage;
  chat: Chat;
  // The newest poster grows the conversation once it has loaded.
  onImageLoad?: () => void;
}

function AssistantBubble({ message, chat, onImageLoad }: AssistantBubbleProps) {
  const { t } = useTranslation();
  const chips = posterChips(message.poster_meta);
  const ratio = message.aspect_ratio;
  const imageUrl = message.image_url;
  return (
    <div className="poster-row poster-row-assistant">
      <div className="poster-bubble poster-bubble-assistant">
        <p className="poster-text">{message.content}</p>
        {imageUrl && (
          <div className="poster-image">
            <img src={imageUrl} alt="Generated poster" loading="lazy" onLoad={onImageLoad} />
            <button type="button" className="poster-save" onClick={() => void chat.save(imageUrl)}>
              <Download size={14} aria-hidden />
              {chat.savedUrl === imageUrl ? t('posterSaved') : t('posterSave')}
            </button>
          </div>
        )}
        {chips && (
          <div className="poster-chips">
            {chips.style !== undefined && <span className="poster-chip">{chips.style}</span>}
            {chips.mood !== undefined && <span className="poster-chip">{chips.mood}</span>}
            {ratio && <span className="poster-chip">{posterRatioLabel(ratio, (key, fallback) => t(key, fallback))}</span>}
          </div>
        )}
        {message.canOpenLog && (
          <button type="button" className="poster-text-button" onClick={() => void chat.openDebugLog()}>
            <FileText size={14} aria-hidden />
            {t('openDebugLog')}
          </button>
        )}
        {imageUrl && (
          <button
            type="button"
            className="poster-hover-button poster-regenerate"
            onClick={() => void chat.regenerate(message.messageIndex)}
          >
            <RefreshCw size={12} aria-hidden />
            {t('posterRegenerate')}
          </button>
        )}
      </div>
    </div>
  );
}

function RatioButtons({ busy }: { busy: boolean }) {
  const { t } = useTranslation();
  const stored = useWorkflowStore((state) => state.posterAspectRatio);
  const setRatio = useWorkflowStore((state) => state.setPosterAspectRatio);
  const selected = selectedPosterRatio(stored);
  return (
    <div className="poster-ratios" role="group">
      {POSTER_RATIO_OPTIONS.map((option) => {
        const label = t(option.labelKey, option.fallback);
        return (
          <button
            key={option.value}
            type="button"
            className="poster-ratio"
            title={label}
            aria-pressed={option.value === selected}
            disabled={busy}
            onClick={() => setRatio(option.value)}
          >
            {option.value === 'custom' ? label : option.value}
          </button>
        );
      })}
    </div>
  );
}

// The poster screen: a chat with the planner, each answer with its poster.
export default function PosterChat() {
  const { t } = useTranslation();
  const composer = useRef<HTMLTextAreaElement>(null);
  const chat = usePosterChat(composer);
  const modelOverrides = useWorkflowStore((state) => state.modelOverrides);
  const setModelOverrides = useWorkflowStore((state) => state.setModelOverrides);
  const { messages, busy, send } = chat;
  const end = useRef<HTMLDivElement>(null);
  const firstSend = useRef(false);

  // An idea just submitted in step 1 is the conversation's first message; a
  // reopened creation waits for the user instead of paying for a new poster.
  useEffect(() => {
    if (firstSend.current) return;
    firstSend.current = true;
    const { inputContent, inputImages, posterSendPending, setPosterSendPending } = useWorkflowStore.getState();
    if (!posterSendPending) return;
    setPosterSendPending(false);
    if (inputContent.trim() !== '') void send(inputContent, inputImages);
  }, [send]);

  // Braced: a browser's scrollIntoView may answer a promise, which an effect
  // must not return.
  const scrollToEnd = () => {
    end.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  };
  useEffect(scrollToEnd, [messages, busy]);

  const onComposerKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!isPlainEnter(event)) return;
    event.preventDefault();
    void send();
  };

  return (
    <section className="poster-chat">
      <div className="poster-messages">
        {messages.length === 0 && !busy && (
          <div className="poster-empty">
            <Palette size={40} aria-hidden />
            <h1>{t('posterTitle')}</h1>
            <p>{t('posterPlaceholder')}</p>
          </div>
        )}
        {messages.map((message, position) =>
          message.role === 'user' ? (
            <UserBubble key={`user-${message.messageIndex}`} message={message} chat={chat} />
          ) : (
            <AssistantBubble
              key={`assistant-${message.messageIndex}`}
              message={message}
              chat={chat}
              onImageLoad={position === messages.length - 1 ? scrollToEnd : undefined}
            />
          ),
        )}
        {busy && (
          <div className="poster-row poster-row-assistant" role="status">
            <div className="poster-bubble poster-bubble-assistant poster-waiting">
              <span className="poster-dot" />
              <span className="poster-dot" />
              <span className="poster-dot" />
              <span>{t('generating')}</span>
            </div>
          </div>
        )}
        <div ref={end} />
      </div>
      <div className="poster-composer">
        <textarea
          ref={composer}
          className="poster-composer-area"
          aria-label={t('posterPlaceholder')}
          placeholder={t('posterPlaceholder')}
          value={chat.composerText}
          disabled={busy}
          onChange={(event) => {
            chat.setComposerText(event.target.value);
            fitHeight(event.target);
          }}
          onKeyDown={onComposerKey}
        />
        <div className="poster-toolbar">
          <AttachmentButtons videoType={false} onFiles={(files) => void chat.uploadFiles(files)} onLink={chat.addLink} />
          <RatioButtons busy={busy} />
          <button type="button" className="poster-text-button poster-new-chat" onClick={chat.newChat}>
            <Plus size={14} aria-hidden />
            {t('posterNewChat')}
          </button>
          <button
            type="button"
            className="send-button"
            aria-label={t('posterSend')}
            title={t('posterSend')}
            disabled={busy || chat.composerText.trim() === ''}
            onClick={() => void send()}
          >
            {busy ? <Loader2 size={18} className="spin" aria-hidden /> : <ArrowUp size={18} aria-hidden />}
          </button>
        </div>
      </div>
      <ModelSelector kinds={['text', 'image']} overrides={modelOverrides} onChange={setModelOverrides} className="poster-models" />
    </section>
  );
}
