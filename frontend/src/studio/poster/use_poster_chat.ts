import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { capacityFallbackText, ensureTaskCapacity } from '../../library/task_guard';
import { isDesktopShell } from '../../shared/bridge/shell_api';
import { toUserMessage } from '../../shared/errors/user_message';
import { alertDialog } from '../../shared/ui/dialogs';
import { claimWorkspace, isAbortError } from '../workspace/run_guard';
import { useWorkflowStore } from '../workspace/store';
import { normalizeModelOverrides } from '../../generation/model_overrides';
import {
  assistantBubble,
  historyOf,
  lastAssistantImage,
  nextMessageIndex,
  type PosterChatMessage,
  type PosterHistoryEntry,
} from '../../generation/poster/poster_messages';
import { selectedPosterRatio } from '../../generation/poster/poster_ratios';
import { requestPoster } from '../../generation/poster/api';
import { savePosterImage } from '../../generation/poster/poster_save';
import { showDebugLog, uploadReferenceImage } from './api';
import { posterResult, restoredPosterTurn } from './poster_record';
import { RequestSlot, type SlotTicket } from './request_slot';

export const SAVED_MARK_MS = 1500;

export function createPosterSessionId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

const store = () => useWorkflowStore.getState();

interface Turn {
  message: string;
  images: string[];
  history: PosterHistoryEntry[];
  // The bubble the answer (or its failure) takes.
  answerIndex: number;
  // The user's message this turn answers, kept with a poster in the record.
  asked: string;
  // A send or an edit takes the answer's conversation id; a regeneration keeps its own.
  adoptSession: boolean;
  errorPrefix?: string;
}

// The poster conversation and its actions. The conversation lives as long
// as the screen; only its last poster is saved with the creation, and a
// reopened creation starts from that poster. The composer element takes the
// image mentions at its caret.
export function usePosterChat(composerElement: RefObject<HTMLTextAreaElement | null>) {
  const { t } = useTranslation();
  const [restored] = useState(() => restoredPosterTurn(store().finalContent));
  const [messages, setMessagesState] = useState<PosterChatMessage[]>(restored);
  const messagesNow = useRef<PosterChatMessage[]>(restored);
  // The idea is in the conversation already when its poster was restored.
  const [composerText, setComposerState] = useState(() => (restored.length > 0 ? '' : (store().inputContent ?? '')));
  const composerNow = useRef(composerText);
  const [attachments, setAttachmentsState] = useState<string[]>(() => [...(store().inputImages ?? [])]);
  // Several uploads of one pick append in order, each to the list of its moment.
  const attachmentsNow = useRef(attachments);
  const [busy, setBusy] = useState(false);
  // The bubble being edited: the message itself, so that the editor goes
  // with its bubble when the conversation is replaced or cut back.
  const [editing, setEditing] = useState<PosterChatMessage | null>(null);
  const [editText, setEditText] = useState('');
  const [savedUrl, setSavedUrl] = useState<string | null>(null);
  const sessionId = useRef<string | null>(null);
  const mentionCaret = useRef<number | null>(null);
  const [slot] = useState(() => new RequestSlot(setBusy));

  const setMessages = useCallback((next: PosterChatMessage[]) => {
    messagesNow.current = next;
    setMessagesState(next);
  }, []);
  const append = useCallback(
    (message: PosterChatMessage) => setMessages([...messagesNow.current, message]),
    [setMessages],
  );
  const setComposerText = useCallback((text: string) => {
    composerNow.current = text;
    setComposerState(text);
  }, []);
  const setAttachments = useCallback((next: string[]) => {
    attachmentsNow.current = next;
    setAttachmentsState(next);
  }, []);

  useEffect(() => () => slot.dispose(), [slot]);

  // The saved mark goes after a moment, and with the screen.
  useEffect(() => {
    if (savedUrl === null) return;
    const timer = setTimeout(() => setSavedUrl(null), SAVED_MARK_MS);
    return () => clearTimeout(timer);
  }, [savedUrl]);

  // Appends the refusal bubble and answers false when the task limits
  // refuse; false too when another creation was opened meanwhile.
  const hasCapacity = useCallback(async (): Promise<boolean> => {
    const claim = claimWorkspace();
    try {
      await ensureTaskCapacity('poster');
      return claim.holds();
    } catch (error) {
      append({
        role: 'assistant',
        content: toUserMessage(error, capacityFallbackText()),
        messageIndex: nextMessageIndex(messagesNow.current),
      });
      return false;
    }
  }, [append]);

  const runTurn = useCallback(
    async (ticket: SlotTicket, turn: Turn) => {
      try {
        const answer = await requestPoster(
          {
            sessionId: sessionId.current ?? '',
            message: turn.message,
            images: turn.images,
            aspectRatio: selectedPosterRatio(store().posterAspectRatio),
            modelOverrides: normalizeModelOverrides(store().modelOverrides),
            history: turn.history,
          },
          ticket.signal,
        );
        if (!slot.isCurrent(ticket)) return;
        if (turn.adoptSession && typeof answer.session_id === 'string' && answer.session_id !== '') {
          sessionId.current = answer.session_id;
        }
        const bubble = assistantBubble(answer, turn.answerIndex);
        append(bubble);
        if (bubble.image_url) store().setFinalContent(posterResult(turn.asked, bubble));
      } catch (error) {
        if (isAbortError(error) || !slot.isCurrent(ticket)) return;
        if (turn.errorPrefix) console.error(turn.errorPrefix, error);
        else console.error(error);
        append({
          role: 'assistant',
          content: toUserMessage(error, t('generateFailed')),
          messageIndex: turn.answerIndex,
          ...(isDesktopShell() && { canOpenLog: true }),
        });
      } finally {
        slot.end(ticket);
      }
    },
    [append, slot, t],
  );

  const send = useCallback(
    async (text?: string, images?: string[]) => {
      if (!(await hasCapacity())) return;
      const ticket = slot.begin();
      if (!ticket) return;
      const message = text ?? composerNow.current;
      const attached = images ?? attachmentsNow.current;
      if (message.trim() === '') {
        slot.end(ticket);
        return;
      }
      sessionId.current ??= createPosterSessionId();
      const earlier = messagesNow.current;
      const index = nextMessageIndex(earlier);
      const lastImage = lastAssistantImage(earlier);
      const references = attached.length > 0 ? [...attached] : lastImage ? [lastImage] : [];
      append({
        role: 'user',
        content: message,
        ...(attached.length > 0 && { images: [...attached] }),
        ...(references.length > 0 && { referenceImages: references }),
        messageIndex: index,
      });
      setComposerText('');
      setAttachments([]);
      await runTurn(ticket, {
        message,
        images: references,
        history: historyOf(earlier),
        answerIndex: index + 1,
        asked: message,
        adoptSession: true,
        errorPrefix: 'Poster chat error:',
      });
    },
    [append, hasCapacity, runTurn, setAttachments, setComposerText, slot],
  );

  const regenerate = useCallback(
    async (answerIndex: number) => {
      if (sessionId.current === null) return;
      const asker = () =>
        messagesNow.current.filter((message) => message.role === 'user' && message.messageIndex < answerIndex).at(-1);
      if (!asker()) return;
      if (!(await hasCapacity())) return;
      const user = asker();
      if (!user) return;
      const ticket = slot.takeOver();
      if (!ticket) return;
      const kept = messagesNow.current.filter((message) => message.messageIndex < answerIndex);
      setMessages(kept);
      setEditing((current) => (current && kept.includes(current) ? current : null));
      await runTurn(ticket, {
        message: user.content,
        images: user.referenceImages ?? user.images ?? [],
        history: historyOf(kept.filter((message) => message.messageIndex < user.messageIndex)),
        answerIndex,
        asked: user.content,
        adoptSession: false,
      });
    },
    [hasCapacity, runTurn, setMessages, slot],
  );

  const submitEdit = useCallback(
    async (edited: PosterChatMessage) => {
      const text = editText.trim();
      if (sessionId.current === null || text === '') return;
      if (!(await hasCapacity())) return;
      const ticket = slot.takeOver();
      if (!ticket) return;
      const index = edited.messageIndex;
      const before = messagesNow.current.filter((message) => message.messageIndex < index);
      setMessages([...before, { ...edited, content: text }]);
      setEditing(null);
      setEditText('');
      await runTurn(ticket, {
        message: text,
        images: edited.referenceImages ?? edited.images ?? [],
        history: historyOf(before),
        answerIndex: index + 1,
        asked: text,
        adoptSession: true,
      });
    },
    [editText, hasCapacity, runTurn, setMessages, slot],
  );

  const startEdit = (message: PosterChatMessage) => {
    setEditing(message);
    setEditText(message.content);
  };
  const cancelEdit = () => {
    setEditing(null);
    setEditText('');
  };

  const newChat = () => {
    slot.cancel();
    cancelEdit();
    sessionId.current = null;
    setMessages([]);
    setComposerText('');
    setAttachments([]);
  };

  const insertImageMention = (position: number) => {
    const mention = `@${t('imageTag')}${position + 1} `;
    const area = composerElement.current;
    const text = composerNow.current;
    if (!area) {
      setComposerText(text === '' || text.endsWith(' ') ? `${text}${mention}` : `${text} ${mention}`);
      return;
    }
    // A mention inserted before the caret moved goes after the previous one.
    const placed = mentionCaret.current;
    const start = placed ?? area.selectionStart ?? text.length;
    const end = placed ?? area.selectionEnd ?? start;
    setComposerText(text.slice(0, start) + mention + text.slice(end));
    const caret = start + mention.length;
    mentionCaret.current = caret;
    requestAnimationFrame(() => {
      if (mentionCaret.current !== caret) return;
      mentionCaret.current = null;
      area.focus();
      area.setSelectionRange(caret, caret);
    });
  };

  const attach = (url: string) => {
    const next = [...attachmentsNow.current, url];
    setAttachments(next);
    insertImageMention(next.length - 1);
  };

  const uploadFiles = async (files: File[]) => {
    for (const file of files) {
      try {
        const uploaded = await uploadReferenceImage(file, t('posterUploadFailed', { name: file.name }));
        attach(uploaded.url);
      } catch (error) {
        console.error('Upload failed:', error);
      }
    }
  };

  const addLink = (url: string): boolean => {
    attach(url);
    return true;
  };

  // The saved mark shows only after the save went through, for a moment.
  const save = async (url: string) => {
    try {
      await savePosterImage(url);
    } catch (error) {
      alertDialog(toUserMessage(error, t('posterSaveFailed')));
      return;
    }
    setSavedUrl(url);
  };

  const openDebugLog = async () => {
    if (!isDesktopShell()) return;
    try {
      await showDebugLog();
    } catch (error) {
      console.error('Open debug log failed:', error);
    }
  };

  return {
    messages,
    busy,
    composerText,
    setComposerText,
    editing,
    editText,
    setEditText,
    savedUrl,
    send,
    regenerate,
    submitEdit,
    startEdit,
    cancelEdit,
    newChat,
    uploadFiles,
    addLink,
    save,
    openDebugLog,
  };
}
